#pragma once

#include <string>

#include "myrel/modpackage/ModPackageReport.h"

namespace Myrel::Studio {

// What applying a mod package did, a line per step, as `myrel modpack apply` prints it.
std::string ReportText(const ContentManagement::ModPackageReport& report);
// Its last line: the counts of assets, names, records and links.
std::string ReportSummary(const ContentManagement::ModPackageReport& report);

}  // namespace Myrel::Studio
