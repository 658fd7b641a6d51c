# Empties DIR (creating it when missing), for cases that write their outputs there.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
