# Entry points; everything is built through the CMake presets in CMakePresets.json.
FUZZ_SECONDS ?= 30
MYREL := build/default/tools/myrel/myrel

.PHONY: all setup build test demo test-asan bench fuzz clean

all: build

setup:
	@scripts/setup

build: setup
	cmake --preset default
	cmake --build --preset default

test: build
	ctest --preset default

demo: build
	$(MYREL) demo demo-out

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

bench: setup
	cmake --preset release
	cmake --build --preset release
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz
	@scripts/fuzz build/fuzz/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
