// myrel texture: inspect, export and import the texture entries of BIG archives.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/DXTQuality.h"
#include "myrel/graphics/gfx/Device.h"
#include "myrel/graphics/gfx/ImageFile.h"
#include "myrel/graphics/gfx/ImageTarget.h"
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/Bytes.h"
#include "tools/myrel/EightBitText.h"
#include "tools/myrel/FileNames.h"
#include "tools/myrel/FolderOutput.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/Manifest.h"
#include "tools/myrel/MessageText.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/ParallelInOrder.h"
#include "tools/myrel/PreviewSize.h"
#include "tools/myrel/Progress.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Archives;
using namespace Myrel::ContentManagement;
using gfx::ImageFile;
using gfx::ImageFileFormat;

// An entry of a BIG archive, as the verbs over one texture take it.
struct TextureChoice {
  // Path of the archive as typed on the command line. The verbs hand it to both the input check
  // and OpenArchive.
  std::string archive;
  EntryChoice entry;
};

// Binds the options to the fields of `choice` by reference, so the struct has to stay alive until
// the command line has been parsed and the verb has run.
void DefineTextureChoice(CLI::App& verb, TextureChoice& choice) {
  verb.add_option("ARCHIVE", choice.archive, "The BIG archive holding the texture")->required();
  DefineEntryChoice(verb, choice.entry, ArchiveFormat::BIG);
}

// Decides what counts as a texture for export-all, import and import-all. The length is tested
// first, so that a TextureSubHeader is built here only over a sub-header of exactly kSize bytes; a
// sub-header of the right size can still be refused by IsDecodable.
bool IsTexture(const AssetEntry& entry) {
  if (entry.GetSubHeaderLength() != TextureSubHeader::kSize) return false;
  return TextureSubHeader(entry.SubHeader(), "sub-header").IsDecodable();
}

// Returns Json rather than a string so that a code other than DXT1 and DXT3 becomes null in the
// JSON reports. Info turns that null into "unnamed format" for its text output.
Json FormatName(uint16_t formatCode) {
  if (formatCode == TextureSubHeader::kFormatCodeDXT1) return "DXT1";
  if (formatCode == TextureSubHeader::kFormatCodeDXT3) return "DXT3";
  return nullptr;
}

// Pads to at least four digits: 0x2B gives "0x002B", while a value above 0xFFFF prints with all
// its digits. The longest result, "0xFFFFFFFF", takes 11 bytes with its terminator, so the buffer
// suffices.
std::string Hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Reads the sub-header and builds no Texture, so the numbers shown are those stored in the entry,
// not those of decoded pixels.
void Info(const TextureChoice& choice, bool json) {
  auto archive = OpenArchive(ArchiveFormat::BIG, choice.archive, OpenMode::ReadOnly);
  AssetEntry& entry = ChooseEntry(ArchiveFormat::BIG, *archive, choice.entry);
  const TextureSubHeader h(entry.SubHeader(), "the sub-header of entry '" + entry.DevSymbolName() + "'");
  if (json) {
    // The values go out raw. `formatCode` is there even when `format` is null, so that a reader of
    // the JSON can still tell unnamed formats apart.
    PrintJson(Json{{"width", h.Width},
                   {"height", h.Height},
                   {"depth", h.Depth},
                   {"frameWidth", h.FrameWidth},
                   {"frameHeight", h.FrameHeight},
                   {"frameCount", h.FrameCount},
                   {"formatCode", h.FormatCode},
                   {"format", FormatName(h.FormatCode)},
                   {"alphaChannels", h.AlphaChannels},
                   {"mipLevels", h.MipLevels},
                   {"firstLevelSize", h.FirstLevelSize},
                   {"firstLevelPackedSize", h.FirstLevelPackedSize},
                   {"formatInfo", h.FormatInfo}});
    return;
  }
  // Kept in a variable because the printf below tests it for null before asking for its string;
  // get<std::string>() on a null Json throws.
  const Json format = FormatName(h.FormatCode);
  std::printf("%s (ID %u): %u x %u, %s (format code %u, info %s), %u frame%s of %u x %u, %u mip level%s\n",
              entry.DevSymbolName().c_str(), entry.ID(), h.Width, h.Height,
              format.is_null() ? "unnamed format" : format.get<std::string>().c_str(), h.FormatCode,
              Hex4(h.FormatInfo).c_str(), h.FrameCount, h.FrameCount == 1 ? "" : "s", h.FrameWidth, h.FrameHeight,
              h.MipLevels, h.MipLevels == 1 ? "" : "s");
  // A packed size of 0 marks a top level that is stored unpacked, so it is worded that way instead
  // of being printed as a size. The temporary strings live until the printf call is over, which is
  // what makes their c_str() usable here.
  std::printf(
      "depth %u, alpha channels %u, top level %s, %s\n", h.Depth, h.AlphaChannels, HumanSize(h.FirstLevelSize).c_str(),
      h.FirstLevelPackedSize == 0 ? "stored unpacked" : ("packed into " + HumanSize(h.FirstLevelPackedSize)).c_str());
}

// Goes by the extension alone and never opens the file, so it works for outputs that do not exist
// yet. An unknown or missing extension is a usage error, which the verbs raise before they open
// the archive.
ImageFileFormat FileTypeOf(const std::string& path) {
  const auto type = ImageFile::FromExtension(fs::path(path).extension().string());
  if (!type) {
    throw UsageError("cannot tell the image type of '" + path +
                     "': use .png, .jpg, .bmp, .tga, .dds, .ppm, .dib, .hdr or .pfm");
  }
  return *type;
}

// Encodes one frame, counted from 0, as an image file in memory. Export, Preview and ExportTexture
// all come through here, so the two refusals read the same everywhere; `what` names the texture in
// them. For a texture of one frame, asking for frame 1 gives "has 1 frame, not a frame 1".
std::vector<uint8_t> FrameFile(const Texture& texture, int32_t frame, ImageFileFormat type, const std::string& what) {
  if (frame < 0 || frame >= texture.FrameCount()) {
    throw Error(what + " has " + std::to_string(texture.FrameCount()) + " frame" +
                (texture.FrameCount() == 1 ? "" : "s") + ", not a frame " + std::to_string(frame));
  }
  // FrameCount can include a frame that has no decoded texture, so an index in range is not enough
  // to go on.
  if (texture.FrameTexture(frame) == nullptr) {
    throw Error("frame " + std::to_string(frame) + " of " + what + " could not be decoded (its top level is missing)");
  }
  // The cast carries the number over unchanged, so TextureFileType and ImageFileFormat must give
  // the same value to the same image type. A type added to one needs its match in the other.
  return texture.SaveToFileInMemory(static_cast<TextureFileType>(type), frame);
}

// Settles the image type and the paths first, so that a mistake on the command line is reported
// before the archive is read.
void Export(const TextureChoice& choice, const std::string& out, int32_t frame, bool json) {
  const ImageFileFormat type = FileTypeOf(out);
  Inputs().File(choice.archive, kInputArchive).Output(out).Check();
  auto archive = OpenArchive(ArchiveFormat::BIG, choice.archive, OpenMode::ReadOnly);
  AssetEntry& entry = ChooseEntry(ArchiveFormat::BIG, *archive, choice.entry);
  const Texture texture(entry);
  const std::string what = "entry '" + Printable(entry.DevSymbolName()) + "'";
  // The frame is encoded in full, as an argument, before WriteFileAtomically is entered. A frame
  // that is refused or cannot be encoded therefore leaves `out` as it was.
  WriteFileAtomically(out, FrameFile(texture, frame, type, what));
  if (json) {
    Json report = WriteReport(out);
    report["id"] = entry.ID();
    report["symbol"] = entry.DevSymbolName();
    report["frame"] = frame;
    // These are the dimensions of the texture, which all its frames share.
    report["width"] = texture.Width();
    report["height"] = texture.Height();
    PrintJson(report);
    return;
  }
  std::printf("exported frame %d of %s (%d x %d) to %s\n", frame, what.c_str(), texture.Width(), texture.Height(),
              out.c_str());
}

struct PreviewOptions {
  TextureChoice choice;
  std::string out;
  int32_t frame = 0;
  // Empty means that --size was not given. The text is parsed in Preview, not by the option
  // itself.
  std::string size;
  bool json = false;
};

// Draws the frame on the graphics device, as an editor's preview shows it: unscaled at the top
// left, over magenta where it is transparent or smaller than the picture.
void Preview(const PreviewOptions& o) {
  const ImageFileFormat type = FileTypeOf(o.out);
  // A pair of zeros stands for "no size asked for"; below, 0 is replaced by the frame's own width
  // or height.
  const std::pair<int32_t, int32_t> asked = o.size.empty() ? std::pair{0, 0} : ParsePreviewSize(o.size);
  Inputs().File(o.choice.archive, kInputArchive).Output(o.out).Check();
  auto archive = OpenArchive(ArchiveFormat::BIG, o.choice.archive, OpenMode::ReadOnly);
  AssetEntry& entry = ChooseEntry(ArchiveFormat::BIG, *archive, o.choice.entry);
  const Texture texture(entry);
  const std::string what = "entry '" + Printable(entry.DevSymbolName()) + "'";
  // The encoded bytes are thrown away; the call is made for the errors of FrameFile, so that a bad
  // frame number ends the verb before a target is made and drawn to.
  FrameFile(texture, o.frame, ImageFileFormat::DDS, what);  // refuses a frame that is not there
  // By default the frame's size, cut to the back buffer.
  const int32_t width = asked.first != 0 ? asked.first : std::min(texture.Width(), gfx::Device::kBackBufferWidth);
  const int32_t height = asked.second != 0 ? asked.second : std::min(texture.Height(), gfx::Device::kBackBufferHeight);
  gfx::ImageTarget target(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  // The rectangle spans the whole picture, and `width` and `height` are the same values the target
  // was made with. Keep the two in step when changing either.
  texture.Draw(target, {0, 0, width, height}, o.frame);
  WriteFileAtomically(o.out, ImageFile::Write(target.Picture(), type));
  if (o.json) {
    Json report = WriteReport(o.out);
    report["id"] = entry.ID();
    report["symbol"] = entry.DevSymbolName();
    report["frame"] = o.frame;
    // Here the size is that of the picture written, unlike the report of Export, which gives the
    // texture's. With --size 32x24 the report says 32 and 24 whatever the texture measures.
    report["width"] = width;
    report["height"] = height;
    PrintJson(report);
    return;
  }
  std::printf("drew frame %d of %s (%d x %d) into %d x %d pixels, written to %s\n", o.frame, what.c_str(),
              texture.Width(), texture.Height(), width, height, o.out.c_str());
}

// The ID in the name keeps apart two entries of a bank whose symbols come out alike. Frame 0 has
// no suffix and frame 2 gets "-frame2"; suffix and extension are added after SafeFileName has
// returned, so the length limit passed to it does not apply to them.
std::string FrameFileName(const AssetEntry& entry, int32_t frame, ImageFileFormat type) {
  return SafeFileName(std::to_string(entry.ID()), entry.DevSymbolName(), kSymbolNameLengthInFileNames) +
         (frame == 0 ? "" : "-frame" + std::to_string(frame)) + "." + std::string(ImageFile::Extension(type));
}

struct ExportAllOptions {
  // `format` is an extension without its dot.
  std::string archive, dir, format = "png";
  std::vector<std::string> banks;
  unsigned threads = DefaultThreads();
  // Has no effect on which textures are exported, since failing ones are left out either way. It
  // is passed on to ReportSkipped, which deals with them at the end.
  bool skipDamaged = false;
  bool json = false;
};

// One bank in DIR itself, several banks each in a folder of its own.
fs::path BankFolder(const BIGBank& bank, int32_t index, size_t bankCount) {
  // The count is that of the banks selected, not of those in the archive: picking one bank of five
  // with --bank still puts its files straight into DIR. The empty path then drops out when it is
  // joined with a file name. For several banks the index leads the folder name, so banks of equal
  // names do not share a folder.
  if (bankCount == 1) return {};
  return SafeFileName(std::to_string(index), bank.Name(), kSymbolNameLengthInFileNames);
}

// A texture entry of the banks being exported, found on the main thread (entries are made on
// first access), and the folder its files go into.
struct ExportItem {
  // `bank` and `entry` point into the open archive and own nothing, so the archive must outlive
  // the list of items.
  const BIGBank* bank;
  int32_t bankIndex;
  fs::path folder;
  AssetEntry* entry;
};

// One texture decoded and its frames saved as image files in memory, on a thread of its own.
struct ExportedTexture {
  struct Frame {
    fs::path name;
    std::vector<uint8_t> bytes;
  };
  // Stays false when building the Texture threw; the width, height and format code below are then
  // still 0 and mean nothing.
  bool decoded = false;
  int32_t width = 0, height = 0;
  uint16_t formatCode = 0;
  std::vector<Frame> frames;  // up to the frame that failed
  // Set together with `failure` when saving that frame failed. If `failure` is set and this is
  // empty, the error came from decoding the texture or from making a file name.
  std::optional<fs::path> failedFrame;
  std::exception_ptr failure;  // of the decoding or of the frame `failedFrame`
};

// Runs on a worker thread and turns any exception of the decoding and encoding into data, which
// ExportAll rethrows when this item's turn comes. If the second of three frames fails, `frames`
// holds frame 0, `failedFrame` names frame 1, and frame 2 is not tried.
ExportedTexture ExportTexture(const ExportItem& item, ImageFileFormat type) {
  AssetEntry& entry = *item.entry;
  ExportedTexture out;
  try {
    const Texture texture(entry);
    out.decoded = true;
    out.width = texture.Width();
    out.height = texture.Height();
    out.formatCode = texture.SubHeader().FormatCode;
    for (int32_t k = 0; k < texture.FrameCount(); ++k) {
      fs::path name = item.folder / FrameFileName(entry, k, type);
      // Noted before the frame is encoded and cleared once it is stored, so that an exception in
      // between leaves the name of the frame at fault behind.
      out.failedFrame = name;
      out.frames.push_back({name, FrameFile(texture, k, type, "entry '" + Printable(entry.DevSymbolName()) + "'")});
      out.failedFrame.reset();
    }
  } catch (...) {
    out.failure = std::current_exception();
  }
  // Placed after the catch so that failed textures are released too. The Texture has already gone
  // out of scope with the try block.
  entry.Purge();  // keep memory flat over thousands of textures
  return out;
}

// Works in three stages: one thread lists the texture entries, ParallelInOrder decodes and encodes
// them, and the results are written in list order along with their manifest records. The manifest
// goes last and Commit follows it, so an exception that leaves this function earlier never reaches
// the commit.
void ExportAll(const ExportAllOptions& o) {
  // FileTypeOf expects a path, so the format is dressed up as one: "png" becomes "x.png". An
  // unknown --format is thus refused with the same message as an unknown extension.
  const ImageFileFormat type = FileTypeOf("x." + o.format);
  Inputs inputs;
  inputs.File(o.archive, kInputArchive).OutputFolder(o.dir).Check();
  auto archive = OpenArchive(ArchiveFormat::BIG, o.archive, OpenMode::ReadOnly);
  const std::vector<int32_t> banks = SelectBanks(ArchiveFormat::BIG, *archive, o.banks);
  std::vector<ExportItem> items;
  for (int32_t b : banks) {
    // The cast holds because the archive was opened as ArchiveFormat::BIG; BankFolder and
    // ExportItem need the BIG type of the bank.
    const auto& bank = static_cast<const BIGBank&>((*archive)[b]);
    const fs::path folder = BankFolder(bank, b, banks.size());
    for (int32_t e = 0; e < bank.EntryCount(); ++e) {
      AssetEntry& entry = bank.Entries(e);
      // Entries that are not decodable textures are passed over without a word and do not count as
      // failed.
      if (IsTexture(entry)) items.push_back({&bank, b, folder, &entry});
    }
  }
  FolderOutput output(o.dir, inputs);
  Json manifest{
      {"archive", fs::path(o.archive).filename().string()}, {"format", o.format}, {"textures", Json::array()}};
  // Counts textures, not frames: one with several bad frames adds 1.
  size_t failed = 0;
  {
    Progress progress("exporting texture", items.size());
    // The first callback runs on the worker threads and may touch nothing but its own item. The
    // second changes `manifest`, `output` and `failed` without a lock, so it depends on being
    // called for one item at a time, in item order; that order also makes the manifest the same
    // for any number of threads.
    ParallelInOrder(
        items.size(), o.threads, [&](size_t i) { return ExportTexture(items[i], type); },
        [&](size_t i, ExportedTexture texture) {
          const ExportItem& item = items[i];
          const AssetEntry& entry = *item.entry;
          try {
            // Made for decoded textures alone, so a bank in which no texture can be decoded gets
            // no folder from this line.
            if (texture.decoded) fs::create_directories(output.Path() / item.folder);
            Json files = Json::array();
            for (const ExportedTexture::Frame& frame : texture.frames) {
              output.Write(frame.name, frame.bytes);
              files.push_back(frame.name.generic_string());
            }
            if (texture.failedFrame) output.File(*texture.failedFrame);  // a refusal of its name comes first
            // Stands before the manifest record is made, so a texture gets a record only when
            // every one of its frames was saved. Only an Error is caught below and counted as a
            // skip; any other exception, such as running out of memory, ends the whole export
            // before the commit.
            if (texture.failure) std::rethrow_exception(texture.failure);
            manifest["textures"].push_back(Json{{"bank", item.bank->Name()},
                                                {"bankIndex", item.bankIndex},
                                                {"id", entry.ID()},
                                                {"symbol", entry.DevSymbolName()},
                                                {"width", texture.width},
                                                {"height", texture.height},
                                                {"format", FormatName(texture.formatCode)},
                                                {"files", files}});
          } catch (const Error& error) {
            ++failed;
            // Takes the progress display away so that the message gets a line to itself.
            progress.Clear();
            std::fprintf(stderr, "myrel: skipped entry ID %u '%s' of bank %s: %s\n", entry.ID(),
                         Printable(entry.DevSymbolName()).c_str(), Printable(item.bank->Name()).c_str(), error.what());
          }
          // Outside the try, so that skipped textures move the progress on as well.
          progress.Step();
        });
  }
  // Written after the loop because its records are gathered there. It is what import-all reads to
  // match files with entries.
  output.Write(Manifest::kFileName, AsBytes(manifest.dump(2) + "\n"));
  output.Commit();
  const size_t exported = items.size() - failed;
  if (o.json) {
    Json report = WriteReport(o.dir);
    report["banks"] = banks.size();
    report["textures"] = exported;
    report["failed"] = failed;
    PrintJson(report);
  } else {
    std::printf("exported %zu texture%s of %zu bank%s to %s\n", exported, exported == 1 ? "" : "s", banks.size(),
                banks.size() == 1 ? "" : "s", o.dir.c_str());
  }
  // Comes after the commit and the report, so that the textures that did export are in place and
  // accounted for, whatever this makes of the failures. With none failed, `failed` is 0.
  ReportSkipped(failed, "texture", "textures", o.dir, o.skipDamaged);
}

// Takes the two spellings in all lower or all upper case; "Dxt1" is refused. Import calls it only
// when --format was given.
TextureFormat ParseFormat(const std::string& text) {
  if (text == "dxt1" || text == "DXT1") return TextureFormat::DXT1;
  if (text == "dxt3" || text == "DXT3") return TextureFormat::DXT3;
  throw UsageError("--format must be dxt1 or dxt3, not '" + text + "'");
}

// Shared by import and import-all, which both call it before they open anything, so a misspelt
// quality costs no work.
gfx::DXTQuality ParseQuality(const std::string& text) {
  const auto quality = gfx::ParseDXTQuality(text);
  if (!quality) throw UsageError("--quality must be fast, normal or best, not '" + text + "'");
  return *quality;
}

// What a replaced texture keeps: DXT1 stays DXT1, every other code becomes DXT3.
TextureFormat FormatOfEntry(const AssetEntry& entry) {
  // An entry that holds no decodable texture, such as one that --add has just made, has no format
  // to keep and gets DXT1.
  if (!IsTexture(entry)) return TextureFormat::DXT1;
  const TextureSubHeader h(entry.SubHeader(), "sub-header");
  return h.FormatCode == TextureSubHeader::kFormatCodeDXT1 ? TextureFormat::DXT1 : TextureFormat::DXT3;
}

// The first image makes the texture and each further one is appended as a frame, so the order of
// the files is the order of the frames. An empty list makes at(0) throw; the command line requires
// at least one IMAGE.
Texture TextureFromFiles(const std::vector<std::string>& images, TextureFormat format, gfx::DXTQuality quality) {
  Texture texture(images.at(0), format, quality);
  for (size_t i = 1; i < images.size(); ++i) texture.AddFrame(images[i]);
  return texture;
}

// The frames that a manifest names, each read as a regular file inside its folder.
Texture TextureFromFolder(const Manifest& manifest, const std::vector<std::string>& names, TextureFormat format,
                          gfx::DXTQuality quality) {
  // Gives the path that goes along with the bytes; the bytes themselves come from ReadFile.
  // `names` must not be empty, which ImportAll ensures by queueing only records that list a file.
  const auto source = [&](const std::string& name) { return manifest.FileInFolder(name, "manifest file").string(); };
  Texture texture =
      Texture::FromFileInMemory(manifest.ReadFile(names.at(0), "manifest file"), format, source(names[0]), quality);
  for (size_t i = 1; i < names.size(); ++i) {
    texture.AddFrameFromFileInMemory(manifest.ReadFile(names[i], "manifest file"), source(names[i]));
  }
  return texture;
}

struct ImportOptions {
  TextureChoice choice;
  std::vector<std::string> images;
  // Empty means that the format follows from the entry, through FormatOfEntry.
  std::string format;
  std::string quality = "normal";
  // Read only when a new entry is made; a replaced one keeps the type it has.
  std::optional<uint32_t> type;
  std::string output;
  bool add = false;
  bool json = false;
};

// The frames whose image was resampled to the texture's size, which is a power of two on each side.
std::vector<int32_t> ResizedFrames(const Texture& texture) {
  // Compares each frame's source size with the one size that all frames are stored in. For a 256 x
  // 64 texture whose frames came from images of 256 x 64 and 128 x 64 pixels, the result is {1}.
  const Texture::ImageSize stored{static_cast<uint32_t>(texture.Width()), static_cast<uint32_t>(texture.Height())};
  std::vector<int32_t> resized;
  for (int32_t k = 0; k < texture.FrameCount(); ++k) {
    if (texture.SourceSize(k) != stored) resized.push_back(k);
  }
  return resized;
}

// "TEX_NEW: 200 × 50 → 256 × 64 (sizes are powers of two)" on stderr for each resized frame, so
// that a change of size is never silent.
void ReportResizedFrames(const Texture& texture, const std::vector<int32_t>& resized, const std::string& symbol) {
  for (const int32_t k : resized) {
    const Texture::ImageSize from = texture.SourceSize(k);
    // The frame number is added only when there are several frames to tell apart. The lines go to
    // stderr, so that with --json stdout still carries a single document.
    const std::string frame = texture.FrameCount() == 1 ? "" : " frame " + std::to_string(k);
    std::fprintf(stderr, "myrel: %s%s: %u \u00D7 %u \u2192 %d \u00D7 %d (sizes are powers of two)\n",
                 Printable(symbol).c_str(), frame.c_str(), from.Width, from.Height, texture.Width(), texture.Height());
  }
}

// Takes the type of the first texture in entry order, so in a bank whose textures differ in type
// the earliest decides. A bank without textures offers nothing to copy, and the user has to give
// --type.
uint32_t TypeOfBankTextures(const AssetBank& bank, const std::string& bankName) {
  for (int32_t e = 0; e < bank.EntryCount(); ++e) {
    if (IsTexture(bank.Entries(e))) return bank.Entries(e).Type();
  }
  throw Error("bank " + bankName + " holds no texture to take an entry type from; give one with --type");
}

// Changes the entry in memory, in an archive opened read-only, and then has Recompile write the
// result to the output path. Every check of options and entry comes before the first change.
void Import(const ImportOptions& o) {
  const EntryChoice& choice = o.choice.entry;
  // The two sides are equal when both options are given (true and true) and when neither is (false
  // and false), so one comparison refuses both mistakes.
  if (choice.id.has_value() == !choice.symbol.empty()) {
    throw UsageError("choose the entry with exactly one of --id and --symbol");
  }
  const gfx::DXTQuality quality = ParseQuality(o.quality);
  Inputs inputs;
  inputs.File(o.choice.archive, kInputArchive);
  for (const std::string& image : o.images) inputs.File(image, "an input image");
  inputs.Output(o.output).Check();
  if (o.add && choice.id) {
    throw UsageError("--add makes a new entry named by --symbol, with the bank's next ID; leave out --id");
  }
  // The result is not used; the call is there to refuse a symbol that EightBitText does not
  // accept, before the archive is opened.
  if (o.add) EightBitText(choice.symbol, "symbol");
  auto archive = OpenArchive(ArchiveFormat::BIG, o.choice.archive, OpenMode::ReadOnly);
  const int32_t bankIndex = ResolveBankChoice(ArchiveFormat::BIG, *archive, choice.bank);
  const std::string bankLabel = BankLabel(ArchiveFormat::BIG, *archive, bankIndex, choice.bank);
  AssetBank& bank = (*archive)[bankIndex];
  // An ID must name an entry; a symbol names the entry to replace, or with --add the one to make.
  AssetEntry* entry =
      choice.id ? &ChooseEntry(ArchiveFormat::BIG, *archive, choice) : bank.FindEntryBySymbolName(choice.symbol);
  // Reached with a null entry only by way of --symbol: ChooseEntry returns a reference, so a
  // choice by --id always yields an entry here.
  if (entry == nullptr && !o.add) {
    throw Error("bank " + bankLabel + " has no entry '" + choice.symbol + "'" + SymbolSuggestion(bank, choice.symbol) +
                "; add --add to create it");
  }
  if (entry != nullptr && o.add) {
    throw Error("bank " + bankLabel + " already has an entry '" + choice.symbol + "' (ID " +
                std::to_string(entry->ID()) + "); leave out --add to replace its texture");
  }
  // Has to be noted now, because `entry` is about to point at the new entry. The alpha channels,
  // the report and the closing message all depend on it.
  const bool added = entry == nullptr;
  if (added) {
    // Looked up before the entry is made, so that a bank with no texture to take a type from is
    // refused while it is still unchanged.
    const uint32_t type = o.type ? *o.type : TypeOfBankTextures(bank, bankLabel);
    auto fresh = std::make_unique<AssetEntry>(choice.symbol, bank.GetNewID(), type, bank);
    // AddEntry takes over ownership and leaves `fresh` empty, so the entry is fetched again from
    // the bank through the index that AddEntry returns.
    entry = &bank.Entries(bank.AddEntry(std::move(fresh)));
  }
  const TextureFormat format = o.format.empty() ? FormatOfEntry(*entry) : ParseFormat(o.format);
  Texture texture = TextureFromFiles(o.images, format, quality);
  // Carries the old texture's alpha channel count over to the new one. It must be read before
  // ApplyToEntry, which puts the new texture into the entry. An added entry has no earlier count
  // to keep.
  if (!added && IsTexture(*entry)) {
    texture.SetAlphaChannels(TextureSubHeader(entry->SubHeader(), "sub-header").AlphaChannels);
  }
  texture.ApplyToEntry(*entry);
  // Comes before anything is printed, so that a failed write is never reported as a replaced
  // texture.
  archive->Recompile(o.output);
  const std::vector<int32_t> resized = ResizedFrames(texture);
  ReportResizedFrames(texture, resized, entry->DevSymbolName());
  if (o.json) {
    Json report = ArchiveReport(*archive, o.output);
    Json change = EntryChange(ArchiveFormat::BIG, *entry, added ? "added" : "replaced");
    change["width"] = texture.Width();
    change["height"] = texture.Height();
    change["format"] = format == TextureFormat::DXT1 ? "DXT1" : "DXT3";
    change["frames"] = texture.FrameCount();
    // The key is left out when no frame was resampled. When several were, it gives the source size
    // of the first of them, while stderr lists them all.
    if (!resized.empty()) {
      const Texture::ImageSize from = texture.SourceSize(resized.front());
      change["resizedFrom"] = {from.Width, from.Height};
    }
    report["changed"].push_back(change);
    PrintJson(report);
    return;
  }
  std::printf("%s entry ID %u \"%s\": %d x %d %s, %d frame%s, in %s\n", added ? "added" : "replaced the texture of",
              entry->ID(), entry->DevSymbolName().c_str(), texture.Width(), texture.Height(),
              format == TextureFormat::DXT1 ? "DXT1" : "DXT3", texture.FrameCount(),
              texture.FrameCount() == 1 ? "" : "s", o.output.c_str());
}

struct ImportAllOptions {
  std::string archive, dir, output;
  std::string quality = "normal";
  unsigned threads = DefaultThreads();
  bool json = false;
};

// A texture of the manifest whose files are all there, and the entry they replace, found on the
// main thread.
struct ImportItem {
  // Names as the manifest gives them, one per frame in frame order. They are resolved against its
  // folder each time they are read.
  std::vector<std::string> names;
  AssetEntry* entry;
};

// True when the files show exactly the pixels the entry holds: one file for each of its frames,
// each decoding to that frame's top level. Any failure is a no: the import reads the files again
// and reports it.
bool ShowTheEntrysPixels(AssetEntry& entry, const Manifest& manifest, const std::vector<std::string>& names) {
  // The cheap tests come first: the kind of entry, then the number of frames, and only then the
  // decoding of files. A "no" costs an encoding that may not have been needed, while a wrong "yes"
  // would drop the user's edit, so every doubt counts as a no.
  if (!IsTexture(entry)) return false;
  try {
    const Texture texture(entry);
    // Besides telling the textures apart, this makes names[k] below a valid index for every frame.
    if (static_cast<size_t>(texture.FrameCount()) != names.size()) return false;
    for (int32_t k = 0; k < texture.FrameCount(); ++k) {
      const gfx::GfxTexture* frame = texture.FrameTexture(k);
      if (frame == nullptr) return false;
      // With a lossless type such as PNG, an unedited export decodes to the same pixels again. A
      // JPEG can differ from the entry without having been edited, and its texture is then encoded
      // anew.
      const gfx::Image file = ImageFile::Read(manifest.ReadFile(names[k], "manifest file"), names[k]);
      if (file != frame->LevelImage(0)) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Replaces the entry's texture by the files, on a thread of its own, unless they show the pixels
// it holds already: such an entry is kept byte for byte, where encoding it again would make its
// mip levels anew from compressed pixels. Returns whether it was replaced.
bool ImportTexture(const ImportItem& item, const Manifest& manifest, gfx::DXTQuality quality) {
  AssetEntry& entry = *item.entry;
  if (ShowTheEntrysPixels(entry, manifest, item.names)) {
    // When a manifest names an entry twice, the earlier record may have given it new data, which
    // Recompile still has to write. Such data is kept; otherwise the entry is purged to free
    // memory.
    if (!entry.DataIsNew()) entry.Purge();
    return false;
  }
  // The format and, on the next line, the alpha channels are taken from the old sub-header, so
  // both have to come before ApplyToEntry.
  Texture texture = TextureFromFolder(manifest, item.names, FormatOfEntry(entry), quality);
  if (IsTexture(entry)) texture.SetAlphaChannels(TextureSubHeader(entry.SubHeader(), "sub-header").AlphaChannels);
  texture.ApplyToEntry(entry);
  return true;
}

// Two items of one entry (a manifest that names a texture twice) must be imported one after the
// other, the later over the earlier, as one thread does.
bool EntriesAreDistinct(const std::vector<ImportItem>& items) {
  std::set<const AssetEntry*> entries;
  for (const ImportItem& item : items) {
    // insert() reports false in `second` when the pointer is already in the set, so the first
    // repeated entry settles the answer.
    if (!entries.insert(item.entry).second) return false;
  }
  return true;
}

// Resolves all manifest records to entries on one thread, imports them in parallel and writes the
// archive once at the end. The entries are changed in memory only, so an error on the way means
// that Recompile is not reached.
void ImportAll(const ImportAllOptions& o) {
  const gfx::DXTQuality quality = ParseQuality(o.quality);
  Inputs().File(o.archive, kInputArchive).Folder(o.dir, "the folder being imported").Output(o.output).Check();
  const Manifest manifest(o.dir);
  auto archive = OpenArchive(ArchiveFormat::BIG, o.archive, OpenMode::ReadOnly);
  size_t missing = 0;
  std::vector<ImportItem> items;
  // A fault of a later record is raised once the textures before it are imported, as a loop over
  // the records in turn would find it.
  std::exception_ptr fault;
  // Items queued before a bad record stay in the list and are still imported. If record 3 has an
  // unreadable image and record 7 names an unknown entry, the error of record 3 is the one to
  // surface, for any number of threads.
  try {
    manifest.Reading([&] {
      for (const Json& record : manifest.Document().at("textures")) {
        std::vector<std::string> names, files;
        for (const Json& file : record.at("files")) {
          names.push_back(file.get<std::string>());
          files.push_back(manifest.FileInFolder(names.back(), "manifest file").string());
        }
        // The test for an empty list is needed because all_of is true for an empty range. A record
        // without files then counts as missing instead of reaching the import with no frame 0.
        const bool complete = !files.empty() && std::all_of(files.begin(), files.end(),
                                                            [](const std::string& f) { return fs::exists(f); });
        if (!complete) {
          // Happens before the bank and ID are looked at, so a record whose files were removed is
          // passed over even if its entry is not in this archive. Removing one frame of several
          // leaves out the whole texture.
          ++missing;
          continue;
        }
        const auto bankIndex = record.at("bankIndex").get<int32_t>();
        // The index is read as a signed number so that a negative one in the manifest is caught
        // here instead of wrapping to a large value.
        if (bankIndex < 0 || bankIndex >= archive->Count()) {
          throw Error(manifest.Where() + ": bank " + std::to_string(bankIndex) + " is not in " + o.archive);
        }
        const auto id = record.at("id").get<uint32_t>();
        // Bank index and ID alone pick the entry; the symbol and bank name in the manifest are not
        // compared.
        AssetEntry* entry = (*archive)[bankIndex].FindEntryByID(id);
        if (entry == nullptr) {
          throw Error(manifest.Where() + ": bank " + std::to_string(bankIndex) + " of " + o.archive +
                      " has no entry with ID " + std::to_string(id));
        }
        items.push_back({std::move(names), entry});
      }
    });
  } catch (...) {
    fault = std::current_exception();
  }
  size_t replaced = 0, unchanged = 0;
  Json changed = Json::array();
  {
    Progress progress("importing texture", items.size());
    // Falls back to one thread when an entry occurs twice, since two workers would otherwise
    // change the same AssetEntry at once. The second callback updates the counts and `changed`
    // without a lock, so it relies on being called for one item at a time.
    ParallelInOrder(
        items.size(), EntriesAreDistinct(items) ? o.threads : 1,
        [&](size_t i) { return ImportTexture(items[i], manifest, quality); },
        [&](size_t i, bool wasReplaced) {
          if (wasReplaced) {
            // Pushed in item order, so the list in the report follows the manifest.
            changed.push_back(EntryChange(ArchiveFormat::BIG, *items[i].entry, "replaced"));
            ++replaced;
          } else {
            ++unchanged;
          }
          progress.Step();
        });
  }
  // Must stay ahead of Recompile: a manifest with a bad record produces no archive, although the
  // textures before that record were imported in memory.
  if (fault) std::rethrow_exception(fault);
  // Runs even when no texture was replaced, so the output is written in that case too.
  archive->Recompile(o.output);
  if (o.json) {
    Json report = ArchiveReport(*archive, o.output);
    report["changed"] = changed;
    report["unchanged"] = unchanged;
    report["withoutFiles"] = missing;
    PrintJson(report);
    return;
  }
  std::printf("replaced %zu texture%s (%zu unchanged, %zu without files in %s) in %s\n", replaced,
              replaced == 1 ? "" : "s", unchanged, missing, o.dir.c_str(), o.output.c_str());
}

struct InfoOptions {
  TextureChoice choice;
  bool json = false;
};

struct ExportOptions {
  TextureChoice choice;
  std::string out;
  int32_t frame = 0;
  bool json = false;
};

// Upper bound of --threads for export-all and import-all; the lower bound of 1 in their range
// checks refuses 0.
constexpr unsigned kMostThreads = 256;
const char* const kQualityHelp =
    "How hard the DXT encoder works: fast (about the speed of stb_dxt), normal (default; within a tenth of a "
    "decibel of best at a fraction of its time) or best (slowest: libsquish's cluster fit with more candidates)";
const char* const kThreadsHelp =
    "How many textures to work on at once (default: one per processor; 1 works through them one after the "
    "other). The output is the same for any number";

// DefineVerb gives back the verb's parser and the options struct its action will receive. The
// options are bound to the fields of that struct, so their initial values are the defaults when an
// option is left out.
void DefineTexture(CLI::App& noun) {
  // Makes "myrel texture" without a verb an error, and allows one verb per call.
  noun.require_subcommand(1);
  noun.footer("Example: myrel texture info textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER");

  // Info and Export take separate arguments, so their lambdas unpack the options struct. The other
  // verbs take the struct itself and are passed by name.
  auto [info, io] = DefineVerb<InfoOptions>(noun, "info", "Show the sub-header of a texture entry",
                                            "myrel texture info textures.big --bank 0 --id 101 --json",
                                            [](const InfoOptions& o) { Info(o.choice, o.json); });
  DefineTextureChoice(info, io.choice);
  info.add_flag("--json", io.json, "Print one JSON document");

  // Named exportVerb because `export` is a keyword of C++.
  auto [exportVerb, eo] = DefineVerb<ExportOptions>(
      noun, "export", "Write one frame of a texture as an image file",
      "myrel texture export textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER -o banner.png",
      [](const ExportOptions& o) { Export(o.choice, o.out, o.frame, o.json); });
  DefineTextureChoice(exportVerb, eo.choice);
  DefineOutput(exportVerb, eo.out,
               "The image file; its extension gives the type (png, jpg, bmp, tga, dds, ppm, dib, hdr, pfm)", "OUT");
  exportVerb.add_option("--frame", eo.frame, "The frame to write (default 0)");
  exportVerb.add_flag("--json", eo.json,
                      "Print {\"output\", \"changed\": [], \"id\", \"symbol\", \"frame\", \"width\", \"height\"}: "
                      "the image written and the texture it shows");

  auto [preview, po] = DefineVerb(
      noun, "preview", "Draw one frame of a texture on the graphics device and write the picture",
      "myrel texture preview textures.big --bank GBANK_GUI_PC --symbol GUI_CURSOR --size 32x24 -o cursor-preview.png",
      Preview);
  DefineTextureChoice(preview, po.choice);
  DefineOutput(preview, po.out,
               "The picture; its extension gives the type (png, jpg, bmp, tga, dds, ppm, dib, hdr, pfm)", "OUT");
  preview.add_option("--frame", po.frame, "The frame to draw (default 0)");
  preview.add_option("--size", po.size,
                     "The picture's size, WIDTHxHEIGHT up to 1024x1024 (default: the frame's, at most 1024 x 1024); "
                     "where it is larger than the frame, magenta shows");
  preview.add_flag("--json", po.json,
                   "Print {\"output\", \"changed\": [], \"id\", \"symbol\", \"frame\", \"width\", \"height\"}: "
                   "the picture written, its size and the texture it shows");

  auto [exportAll, ao] =
      DefineVerb(noun, "export-all", "Write every texture as image files, with DIR/manifest.json",
                 "myrel texture export-all textures.big -o out/textures --bank GBANK_MAIN_PC", ExportAll);
  exportAll.add_option("ARCHIVE", ao.archive, "The BIG archive")->required();
  DefineOutput(exportAll, ao.dir, "The folder to write into (created when missing)", "DIR");
  AddRepeatableOption(exportAll, "--bank", ao.banks,
                      "Only this bank, by name or index (repeatable; default every bank)");
  // Any text is accepted at this point; ExportAll refuses an unknown type through FileTypeOf.
  exportAll.add_option("--format", ao.format, "The image type: png (default), jpg, bmp, tga, dds, ppm, dib, hdr, pfm");
  exportAll.add_option("--threads", ao.threads, kThreadsHelp)->check(CLI::Range(1u, kMostThreads));
  exportAll.add_flag("--skip-damaged", ao.skipDamaged,
                     "Exit 0 when textures that could not be exported were left out (they are counted on stderr "
                     "either way)");
  exportAll.add_flag("--json", ao.json,
                     "Print {\"output\", \"changed\": [], \"banks\", \"textures\", \"failed\"}: the folder written, "
                     "how many banks and textures went into it and how many textures could not be exported");

  auto [import, mo] = DefineVerb(
      noun, "import", "Replace a texture (or with --add make a new one) from image files and write the archive to OUT",
      "myrel texture import textures.big --bank GBANK_MAIN_PC --symbol TEX_BANNER banner.png -o textures-new.big",
      Import);
  // Which of --id, --symbol and --add may go together is checked in Import, not by the parser.
  DefineTextureChoice(import, mo.choice);
  import.add_option("IMAGE", mo.images, "The image of frame 0, then one image per further frame")->required();
  import.add_option("--format", mo.format, "dxt1 or dxt3 (default: the replaced texture's, dxt1 for a new one)");
  import.add_option("--quality", mo.quality, kQualityHelp);
  import.add_option("--type", mo.type, "The entry type of a new entry (default: that of the bank's textures)");
  import.add_flag("--add", mo.add,
                  "Make a new entry named by --symbol (without it, the symbol must name an entry, whose texture is "
                  "replaced)");
  DefineOutput(import, mo.output, "The archive to write (never ARCHIVE itself)");
  import.add_flag("--json", mo.json,
                  "Print {\"output\", \"changed\": [{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\", "
                  "\"width\", \"height\", \"format\", \"frames\", \"resizedFrom\"}], \"banks\", \"entries\"}: the "
                  "archive written, the entry added or replaced (with the size of the first image resampled to "
                  "powers of two, when one was) and the archive's counts");

  auto [importAll, jo] =
      DefineVerb(noun, "import-all", "Replace every texture whose files are in DIR (see export-all)",
                 "myrel texture import-all textures.big out/textures -o textures-new.big", ImportAll);
  // The manifest addresses textures by bank index and ID, so this should be the archive they came
  // from or one with the same numbering. In another, the numbers may find no entry, or a different
  // one.
  importAll.add_option("ARCHIVE", jo.archive, "The BIG archive the textures were exported from")->required();
  importAll.add_option("DIR", jo.dir, "A folder written by export-all, holding manifest.json")->required();
  DefineOutput(importAll, jo.output, "The archive to write (never ARCHIVE itself)");
  importAll.add_option("--quality", jo.quality, kQualityHelp);
  importAll.add_option("--threads", jo.threads, kThreadsHelp)->check(CLI::Range(1u, kMostThreads));
  importAll.add_flag("--json", jo.json,
                     "Print {\"output\", \"changed\": [{\"bank\", \"bankIndex\", \"id\", \"symbol\", \"action\"}], "
                     "\"unchanged\", \"withoutFiles\", \"banks\", \"entries\"}: the archive written, each texture "
                     "replaced, how many kept their entry as it was (their files show the pixels it holds) and how "
                     "many had no files, and the archive's counts");
}

// Nothing refers to this object by name; constructing it is what hands the noun, its help text and
// DefineTexture to the command line.
const RegisterNoun kTexture({"texture",
                             "Inspect, export and import textures (DXT1/DXT3 entries of BIG archives) as image files",
                             40, DefineTexture});

}  // namespace

}  // namespace Myrel::Cli
