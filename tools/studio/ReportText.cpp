/*
 * Turns a mod package report into plain text. ReportText writes a line for each asset, added name,
 * record, resolved link, unresolved link and skipped step, in that order, and closes with the line
 * from ReportSummary. Skipped steps are listed but do not enter the summary's counts.
 */
#include "tools/studio/ReportText.h"

namespace Myrel::Studio {

namespace {

// Only 1 takes the singular, so zero reads "0 assets".
std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Longer text is kept whole rather than cut, which pushes the rest of its line to the right.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string ReportText(const ContentManagement::ModPackageReport& report) {
  std::string text;
  for (const auto& a : report.Assets) {
    // "replaced" fills the first column of 8 and "added" gets three spaces. With the 17-wide bank
    // and two separators, the symbol starts after 27 characters.
    text += Padded(a.Replaced ? "replaced" : "added", 8) + " " + Padded(a.PackageBank, 17) + " " + a.Symbol + " (ID " +
            std::to_string(a.ID) + ")\n";
  }
  for (const auto& name : report.NamesAdded) text += Padded("added", 8) + " " + Padded("names", 17) + " " + name + "\n";
  for (const auto& r : report.Records) {
    text += Padded(r.Replaced ? "replaced" : "added", 8) + " " + Padded(r.Database, 17) + " " +
            (r.Name.empty() ? "(unnamed)" : r.Name) + " (record " + std::to_string(r.Index) + ")\n";
  }
  for (const auto& l : report.Resolved) {
    text += "resolved " + l.Owner + " " + l.Key + " = " + l.Name + " -> " + l.Value.value_or("") + "\n";
  }
  for (const auto& l : report.Unresolved) {
    text += "unresolved " + l.Owner + " " + l.Key + " = " + l.Name + ": " + l.Problem + "\n";
  }
  for (const auto& s : report.SkippedSteps) text += "skipped " + s.Step + ": " + s.Reason + "\n";
  return text + ReportSummary(report) + "\n";
}

std::string ReportSummary(const ContentManagement::ModPackageReport& report) {
  size_t replaced = 0;
  for (const auto& a : report.Assets) replaced += a.Replaced ? 1 : 0;
  size_t recordsReplaced = 0;
  for (const auto& r : report.Records) recordsReplaced += r.Replaced ? 1 : 0;
  // Added items are the total less the replaced ones: 5 assets with 2 replaced read "2 assets
  // replaced, 3 added".
  return Count(replaced, "asset", "assets") + " replaced, " + std::to_string(report.Assets.size() - replaced) +
         " added; " + Count(report.NamesAdded.size(), "name", "names") + " added; " +
         Count(recordsReplaced, "record", "records") + " replaced, " +
         std::to_string(report.Records.size() - recordsReplaced) + " added; " +
         Count(report.Resolved.size(), "link", "links") + " resolved, " + std::to_string(report.Unresolved.size()) +
         " unresolved";
}

}  // namespace Myrel::Studio
