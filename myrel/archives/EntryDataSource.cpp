/*
 * Defines the destructor out of line, anchoring the class's vtable here.
 */
#include "myrel/archives/EntryDataSource.h"

namespace Myrel::Archives {

EntryDataSource::~EntryDataSource() = default;

}  // namespace Myrel::Archives
