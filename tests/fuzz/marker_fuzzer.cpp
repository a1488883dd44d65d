// The marker reader, the name check, the folder names built from the value and the swap's refusal
// of a value, on any bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "switching/marker.h"
#include "switching/season_name.h"
#include "switching/seasons.h"
#include "switching/swap.h"

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "marker fuzzer: %s\n", what);
        std::abort();
    }
}

// The marker rules byte by byte, kept apart from the reader's fast path on purpose. The whole
// text is kept; the limit is applied at the end.
switching::MarkerValue referenceValue(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);  // a UTF-8 byte-order mark is no text
    }
    // A line of only spaces and tabs, or of nothing, is blank: no value.
    auto holdsText = [](const std::string& text) {
        return text.find_first_not_of(" \t") != std::string::npos;
    };
    std::string finished;  // the last line that has ended holding text
    std::string current;
    bool inLine = false;  // some byte of the current line has been seen
    bool skipping = false;
    for (const char byte : bytes) {
        if (!inLine && byte == '\x1a') {
            break;
        }
        if (byte == '\n') {
            if (holdsText(current)) {
                finished = current;
            }
            current.clear();
            inLine = skipping = false;
            continue;
        }
        inLine = true;
        if (byte == '\r' || skipping) {
            continue;
        }
        if (byte == '\x1a') {
            skipping = true;
            continue;
        }
        current += byte;
    }
    std::string text = inLine && holdsText(current) ? current : finished;
    const bool truncated = text.size() > switching::kMaxMarkerValueBytes;
    text.resize(std::min(text.size(), switching::kMaxMarkerValueBytes));
    return {text, truncated};
}

switching::MarkerValue whole(std::string text) {
    return {std::move(text), false};
}

bool refusedInAName(unsigned char byte) {
    return byte < 0x20 ||
           std::string_view("\\/:*?\"<>|").find(static_cast<char>(byte)) != std::string_view::npos;
}

bool referenceUsable(std::string_view value) {
    for (const char byte : value) {
        if (refusedInAName(static_cast<unsigned char>(byte))) {
            return false;
        }
    }
    return value.empty() || (value.back() != ' ' && value.back() != '.');
}

// No one else works in the folder.
class FreeLock final : public switching::FolderLock {
  public:
    bool looksRunning() override { return false; }
};

// Serves one byte string as the only file, in reads of varying sizes taken from the bytes.
class BytesFileSystem final : public switching::FileSystem {
  public:
    explicit BytesFileSystem(std::string_view bytes) : bytes_(bytes) {}

    switching::Path executablePath() override { return "/host/zmieniacz"; }
    bool isDirectory(const switching::Path& path) override { return path == "/host/textures"; }
    bool exists(const switching::Path&) override { return false; }
    bool isBrokenLink(const switching::Path&) override { return false; }
    bool renameMovesLinkTarget(const switching::Path&) override { return false; }
    std::vector<switching::Path> listFolder(const switching::Path&) override { return {}; }
    std::unique_ptr<switching::InputFile> openForReading(const switching::Path&) override {
        return std::make_unique<BytesFile>(bytes_);
    }
    switching::RenameResult renameFolder(const switching::Path&, const switching::Path&,
                                         const switching::RenameWindows&) override {
        return {};
    }
    std::size_t longestRenamePath() const override { return 4095; }
    std::unique_ptr<switching::FolderLock> lockFolder(const switching::Path&,
                                                      switching::FolderUse) override {
        return std::make_unique<FreeLock>();
    }
    std::vector<switching::Holder> programsHolding(const std::vector<switching::Path>&) override {
        return {};
    }
    switching::Path fromMarkerBytes(std::string_view bytes) override {
        return switching::Path(bytes);
    }
    std::string toUtf8(const switching::Path& path) override { return path; }
    bool namesIgnoreCase() const override { return false; }

  private:
    class BytesFile final : public switching::InputFile {
      public:
        explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
        std::size_t read(char* buffer, std::size_t size) override {
            const std::size_t wanted =
                bytes_.empty() ? 0 : 1 + static_cast<unsigned char>(bytes_[at_ % bytes_.size()]);
            const std::size_t got = std::min({size, wanted, bytes_.size() - at_});
            bytes_.copy(buffer, got, at_);
            at_ += got;
            return got;
        }

      private:
        std::string_view bytes_;
        std::size_t at_ = 0;
    };

    std::string_view bytes_;
};

switching::MarkerValue feedInChunks(std::string_view bytes, std::size_t chunk) {
    switching::MarkerParser parser;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        parser.feed(bytes.substr(at, chunk));
    }
    return parser.result();
}

// How many characters of a value the refusal shows.
constexpr std::size_t kShownCharacters = 64;

// Walking forward over whole UTF-8 characters: the longest prefix of text of at most count bytes
// that ends between two characters, or npos when a character starting before count is malformed.
std::size_t utf8CutWithin(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    while (at < text.size() && at < count) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0 || at + length > text.size()) {
            return std::string_view::npos;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return std::string_view::npos;
            }
        }
        if (at + length > count) {
            return at;
        }
        at += length;
    }
    return at;
}

// The number of characters of valid UTF-8 text, or npos.
std::size_t utf8Characters(std::string_view text) {
    if (utf8CutWithin(text, text.size()) == std::string_view::npos) {
        return std::string_view::npos;
    }
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

// The swap on these bytes as the active marker: a value that cannot end a folder name is refused
// before any rename, an over-long one shown by its first bytes; any other value goes on to look
// for the chosen set, which this file system does not have.
void checkSwap(std::string_view bytes, const switching::MarkerValue& value, bool usable) {
    BytesFileSystem files(bytes);
    const switching::RenameFunction rename = [](const switching::Path&, const switching::Path&) {
        require(false, "the swap renamed a folder that does not exist");
        return switching::RenameResult{};
    };
    const switching::SwapRequest request{
        .programDirectory = "/host/", .chosenKey = "lato", .rename = rename, .confirm = {}};
    const switching::SwapResult result = switching::switchSeason(files, request);
    if (result.outcome == switching::SwapResult::Outcome::AlreadyActive) {
        // Season keys compare as Windows compares names: "LATO" is summer's marker too.
        require(!value.truncated && switching::sameName(value.text, "lato", true),
                "the swap went on without the chosen set");
        return;
    }
    require(result.outcome == switching::SwapResult::Outcome::Refused && result.refusal,
            "the swap neither refused nor found the season active");
    const switching::Refusal& refusal = *result.refusal;
    if (usable && !value.truncated) {
        require(refusal.kind == switching::Refusal::Kind::ChosenMissing &&
                    refusal.folder == "textures_lato",
                "a usable value was refused");
        return;
    }
    require(refusal.kind == switching::Refusal::Kind::UnusableMarkerValue &&
                refusal.marker == "textures/!dontremove.txt",
            "an unusable value was refused for another reason");
    const std::string& shown = refusal.value;
    require(utf8Characters(shown) != std::string_view::npos,
            "the refusal shows bytes that are not text");
    const std::string printable = switching::printableValue(value.text);
    // What the message shows of the whole value: the same where it is UTF-8 already (the check
    // below lets overlong forms and surrogates pass, which are escaped all the same).
    const std::string escaped = switching::escapedText(printable);
    const bool shownAsItIs = escaped == printable;
    const std::size_t characters = utf8Characters(printable);
    const bool shortEnough = characters == std::string_view::npos
                                 ? printable.size() <= 4 * kShownCharacters
                                 : characters <= kShownCharacters;
    // A long value may still read the same when cut: 64 characters and then its own "…".
    if (!value.truncated && shown == escaped && shortEnough) {
        return;
    }
    const std::string_view body = std::string_view(shown).substr(0, shown.size() - 3);
    require(std::string_view(shown).ends_with("…") && std::string_view(escaped).starts_with(body),
            "the refusal shows another start of the value");
    // Up to four bytes a character, each byte of a malformed one escaped in four.
    require(body.size() <= (shownAsItIs ? 4 : 16) * kShownCharacters,
            "the refusal shows more than its share");
    if (shownAsItIs) {
        require(utf8Characters(body) == kShownCharacters,
                "the refusal cuts a UTF-8 character or shows another number of them");
    }
}

void checkFolderName(const switching::Path& name) {
    const switching::Path directory = "/host/";
    const switching::Path path = directory + name;
    require(switching::directoryOf(path) == directory && switching::fileNameOf(path) == name,
            "a folder name is not one path component");
    for (const char byte : name) {
        require(!refusedInAName(static_cast<unsigned char>(byte)),
                "a folder name holds a refused byte");
    }
    require(!name.empty() && name.back() != ' ' && name.back() != '.',
            "a folder name ends with a space or a dot");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The model itself, on the cases everyone agrees on.
    require(referenceValue("") == whole(""), "model: empty file");
    require(referenceValue("zima\r\n") == whole("zima"), "model: zima CR LF");
    require(referenceValue("zima\r\n\r\n") == whole("zima"), "model: empty last line");
    require(referenceValue("zima\r\n \t\r\n\r") == whole("zima"), "model: blank last lines");
    require(referenceValue(" \r\n\t") == whole(""), "model: only blank lines");
    require(referenceValue(" zima\t\n ") == whole(" zima\t"), "model: blanks of the value");
    require(referenceValue("zi\rma") == whole("zima"), "model: lone CR");
    require(referenceValue("zima\r\n\x1alato") == whole("zima"), "model: Ctrl+Z at a line start");
    require(referenceValue("lato\r\nzi\x1axx") == whole("zi"), "model: Ctrl+Z inside a line");
    const std::string atLimit(switching::kMaxMarkerValueBytes, 'x');
    require(referenceValue(atLimit + "\r\n") == whole(atLimit), "model: a line at the limit");
    require(referenceValue(atLimit + "\rx\x1a") == switching::MarkerValue{atLimit, true},
            "model: a line over the limit");
    require(utf8CutWithin("a\xc3\xb3", 2) == 1 && utf8CutWithin("a\xc3\xb3", 3) == 3 &&
                utf8CutWithin("\xc3x", 4) == std::string_view::npos,
            "model: UTF-8 cut");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const switching::MarkerValue read = feedInChunks(bytes, std::max<std::size_t>(size, 1));
    require(read == referenceValue(bytes), "the reader disagrees with the byte-wise model");
    const std::string& value = read.text;

    const std::size_t chunk = size == 0 ? 1 : 1 + (data[0] ^ size) % 97;
    require(feedInChunks(bytes, chunk) == read, "chunked feeding gives another value");
    require(feedInChunks(bytes, 1) == read, "byte-by-byte feeding gives another value");
    BytesFileSystem files(bytes);
    require(switching::readMarker(files, "/host/textures/!dontremove.txt") == read,
            "readMarker gives another value");

    const bool usable = switching::isUsableSeasonName(std::string_view(value));
    require(usable == referenceUsable(value), "the name check disagrees with the rule");
    checkSwap(bytes, read, usable);
    std::wstring widened;
    for (const char byte : value) {
        widened += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    }
    require(switching::isUsableSeasonName(std::wstring_view(widened)) == usable,
            "the wide name check disagrees");
    if (usable) {
        const switching::Path parked = switching::parkedFolderPath(value);
        for (const unsigned number : {1u, 2u, 10u, 4294967295u}) {
            checkFolderName(switching::collisionName(parked, number));
        }
        require(switching::printableValue(value) == value, "a usable value is shown altered");
    }
    return 0;
}
