#include "bench/PictureBench.h"

#include "bench/BenchDatabase.h"
#include "bench/Floors.h"
#include "bench/Measure.h"
#include "bench/PairedTimes.h"
#include "bench/PlainCall.h"
#include "bench/PlainFirebird.h"
#include "bench/ResultTable.h"
#include "bench/Stopwatch.h"
#include "bench/WineBench.h"
#include "platform/core/Exceptions.h"
#include "platform/db/FbAttachment.h"
#include "platform/db/IBDatabase.h"
#include "platform/picture/PictureBytes.h"
#include "platform/picture/PictureDecoders.h"
#include "store/WineDM.h"
#include "store/WinePictures.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <firebird/Interface.h>
#include <functional>
#include <iostream>
#include <stdexcept>

// jpeglib.h expects FILE and size_t to be declared before it.
#include <jpeglib.h>

using namespace Firebird;
using plain::Call;
using plain::Master;

namespace {

// The same made-up wines as the other rows.
constexpr uint64_t kSeed = 1;
// Pictures of that many different looks; each wine's bytes are its own all the same.
constexpr int kLooks = 16;
// A label photographed upright, as a phone's picture scaled down for the screen.
constexpr int kPictureWidth = 1200, kPictureHeight = 1600;
// Pictures shown from a loaded journal, each a different one.
constexpr int kShownRuns = 41;

volatile size_t g_sink = 0;

void Progress(int wines, const std::string& what) {
    std::cerr << "  " << wines << " wines with pictures: " << what << std::endl;
}

// ---- The made-up pictures ----

/// A label's look: a warm gradient, a few bands of print and a grain whose strength sets how much
/// the JPEG weighs.
QImage Look(int look, double grain) {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
    uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(look + 1);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        const bool print = (y / 40 + look) % 5 == 0;
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            const int noise = static_cast<int>((static_cast<int>(state & 0xFF) - 128) * grain);
            const int base = print && (x / 12) % 3 ? 40 : 200 - y / 16;
            row[3 * x] = static_cast<uchar>(std::clamp(base + look * 3 + noise, 0, 255));
            row[3 * x + 1] = static_cast<uchar>(std::clamp(base - 30 + x / 24 + noise, 0, 255));
            row[3 * x + 2] = static_cast<uchar>(std::clamp(base - 60 + noise / 2, 0, 255));
        }
    }
    return image;
}

/// A JPEG of `look` a little under `bytes`, the grain found by halving.
std::string LookJpeg(int look, size_t bytes) {
    const size_t lowest = bytes - bytes / 16;
    double low = 0, high = 1;
    std::string best;
    for (int step = 0; step < 14; ++step) {
        const double grain = (low + high) / 2;
        std::string jpeg = EncodeJpeg(Look(look, grain), 85);
        if (jpeg.size() <= bytes - 64) {
            best = std::move(jpeg);
            if (best.size() >= lowest)
                break;
            low = grain;
        } else {
            high = grain;
        }
    }
    Check(!best.empty(), "no made-up picture fits in " + std::to_string(bytes) + " bytes");
    return best;
}

/// `jpeg` made `bytes` long and unlike any other by comments naming `number` after its JFIF header.
std::string Numbered(const std::string& jpeg, int number, size_t bytes) {
    size_t head = 2;
    if (jpeg.size() > 6 && static_cast<unsigned char>(jpeg[3]) == 0xE0)
        head += 2 + (static_cast<unsigned char>(jpeg[4]) << 8 | static_cast<unsigned char>(jpeg[5]));
    std::string out = jpeg.substr(0, head);
    size_t left = bytes - jpeg.size();
    std::string text = "kj_bench picture " + std::to_string(number) + ' ';
    while (left > 0) {
        // A segment holds at most 65,533 bytes after its marker and length, and at least nothing.
        size_t payload = std::min<size_t>(left - 4, 65533);
        if (left - 4 - payload > 0 && left - 4 - payload < 4)
            payload -= 4;
        out += '\xFF';
        out += '\xFE';
        out += static_cast<char>((payload + 2) >> 8);
        out += static_cast<char>((payload + 2) & 0xFF);
        text.resize(payload, '.');
        out += text;
        text.clear();
        left -= payload + 4;
    }
    out.append(jpeg, head);
    return out;
}

// ---- The floor's road: the client's interfaces, no layer of the program's ----

/// A select of one BLOB by key, prepared once; its bytes read into a buffer kept from run to run.
class TPlainBlobSelect {
public:
    TPlainBlobSelect(IAttachment* att, ITransaction* tra, const char* sql) : m_att(att), m_tra(tra) {
        Call([&](ThrowStatusWrapper* st) {
            m_stmt = att->prepare(st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
            m_in = m_stmt->getInputMetadata(st);
            m_out = m_stmt->getOutputMetadata(st);
            m_inBuffer.resize(m_in->getMessageLength(st));
            m_outBuffer.resize(m_out->getMessageLength(st));
        });
    }
    ~TPlainBlobSelect() {
        m_in->release();
        m_out->release();
        try {
            Call([&](ThrowStatusWrapper* st) { m_stmt->free(st); });
        } catch (...) {
            m_stmt->release();
        }
    }
    TPlainBlobSelect(const TPlainBlobSelect&) = delete;
    TPlainBlobSelect& operator=(const TPlainBlobSelect&) = delete;

    /// The BLOB of the first row the keys select (each a CHAR or VARCHAR); empty when none.
    std::string_view Read(const std::vector<std::string_view>& keys) {
        return Call([&](ThrowStatusWrapper* st) {
            if (keys.size() != m_in->getCount(st))
                throw std::runtime_error("the select takes " + std::to_string(m_in->getCount(st)) + " keys");
            for (unsigned i = 0; i < keys.size(); ++i) {
                unsigned char* at = m_inBuffer.data() + m_in->getOffset(st, i);
                const unsigned length = m_in->getLength(st, i);
                const size_t n = std::min<size_t>(keys[i].size(), length);
                if ((m_in->getType(st, i) & ~1u) == SQL_VARYING) {
                    const uint16_t n16 = static_cast<uint16_t>(n);
                    std::memcpy(at, &n16, sizeof n16);
                    std::memcpy(at + sizeof n16, keys[i].data(), n);
                } else {
                    std::memcpy(at, keys[i].data(), n);
                    std::memset(at + n, ' ', length - n);
                }
                std::memset(m_inBuffer.data() + m_in->getNullOffset(st, i), 0, sizeof(short));
            }
            IResultSet* rs = m_stmt->openCursor(st, m_tra, m_in, m_inBuffer.data(), m_out, 0);
            size_t used = 0;
            if (rs->fetchNext(st, m_outBuffer.data()) == IStatus::RESULT_OK) {
                ISC_QUAD id;
                std::memcpy(&id, m_outBuffer.data() + m_out->getOffset(st, 0), sizeof id);
                IBlob* blob = m_att->openBlob(st, m_tra, &id, 0, nullptr);
                for (;;) {
                    if (m_bytes.size() - used < 65535)
                        m_bytes.resize(used + 65535);
                    unsigned got = 0;
                    const int r = blob->getSegment(st, 65535, m_bytes.data() + used, &got);
                    used += got;
                    if (r == IStatus::RESULT_NO_DATA)
                        break;
                }
                blob->close(st);
            }
            rs->close(st);
            return std::string_view(m_bytes.data(), used);
        });
    }

private:
    IAttachment* m_att;
    ITransaction* m_tra;
    IStatement* m_stmt = nullptr;
    IMessageMetadata* m_in = nullptr;
    IMessageMetadata* m_out = nullptr;
    std::vector<unsigned char> m_inBuffer, m_outBuffer;
    std::vector<char> m_bytes;
};

/// An attachment of the floor's own, as SYSDBA, with a transaction going.
class TPlainAttachment {
public:
    explicit TPlainAttachment(const std::string& path) {
        Call([&](ThrowStatusWrapper* st) {
            IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(st, isc_dpb_user_name, "SYSDBA");
            m_att = Master()->getDispatcher()->attachDatabase(st, path.c_str(), dpb->getBufferLength(st),
                                                              dpb->getBuffer(st));
            dpb->dispose();
            m_tra = m_att->startTransaction(st, 0, nullptr);
        });
    }
    ~TPlainAttachment() {
        try {
            Call([&](ThrowStatusWrapper* st) {
                m_tra->rollback(st);
                m_att->detach(st);
            });
        } catch (...) {
        }
    }
    TPlainAttachment(const TPlainAttachment&) = delete;
    TPlainAttachment& operator=(const TPlainAttachment&) = delete;
    IAttachment* Attachment() const { return m_att; }
    ITransaction* Transaction() const { return m_tra; }

private:
    IAttachment* m_att = nullptr;
    ITransaction* m_tra = nullptr;
};

const char* const kSelectPicture = "SELECT BYTES FROM PICTURES WHERE PICTURE_ID = ?";
const char* const kSelectWinePicture =
    "SELECT P.BYTES FROM WINE_PICTURES L JOIN PICTURES P ON P.PICTURE_ID = "
    "L.PICTURE_ID WHERE L.WINE_ID = ? AND L.ROLE = ?";

/// libjpeg's plain decode into an RGB image, at the coarsest eighth that still fills `box`.
struct TPlainJpeg {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Error{};
    std::jmp_buf Jump;
    QImage Image;
};

void PlainJpegError(j_common_ptr info) {
    std::longjmp(*static_cast<std::jmp_buf*>(info->client_data), 1);
}

QImage DecodePlainly(std::string_view bytes, const QSize& box) {
    auto job = std::make_unique<TPlainJpeg>();
    jpeg_decompress_struct& info = job->Info;
    info.err = jpeg_std_error(&job->Error);
    job->Error.error_exit = PlainJpegError;
    info.client_data = &job->Jump;
    if (setjmp(job->Jump)) {
        jpeg_destroy_decompress(&info);
        throw Exception("the plain decode failed");
    }
    jpeg_create_decompress(&info);
    info.client_data = &job->Jump;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const double f = std::min(static_cast<double>(box.width()) / info.image_width,
                              static_cast<double>(box.height()) / info.image_height);
    if (f < 1) {
        info.scale_num = std::clamp(static_cast<unsigned>(std::ceil(f * 8 - 1e-9)), 1u, 8u);
        info.scale_denom = 8;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    job->Image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                        QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job->Image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return std::move(job->Image);
}

/// The box the editor fits a kept picture into: the largest screen.
QSize EditorBox() {
    QSize largest;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->geometry().size() * screen->devicePixelRatio());
    return largest;
}

std::string BoxText(const QSize& box) {
    return std::to_string(box.width()) + "x" + std::to_string(box.height());
}

void CheckSame(const QImage& ours, const QImage& plain) {
    Check(!ours.isNull() && ours.convertToFormat(QImage::Format_RGB888) == plain,
          "the editor's picture (" + BoxText(ours.size()) + ") is not the plain decode's (" +
              BoxText(plain.size()) + ")");
}

} // namespace

TPictureBench::TPictureBench(const std::string& folder, TResultTable& results, int wines)
    : m_path((std::filesystem::path(folder) / "Pictures.fdb").string()),
      m_barePath((std::filesystem::path(folder) / "NoPictures.fdb").string()), m_results(results),
      m_wines(wines) {
    Generate();
}

TPictureBench::~TPictureBench() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    std::filesystem::remove(m_barePath, ec);
}

void TPictureBench::Run() {
    MeasureLoad();
    MeasureShown();
    MeasureFirstAfterLoad();
}

int TPictureBench::RunAndPrint(const std::string& folder, std::ostream& out) {
    TResultTable results;
    results.SetJudgedWines(kWines);
    TPictureBench(folder, results).Run();
    out << '\n';
    results.Print(out);
    return results.Missed();
}

void TPictureBench::Generate() {
    TStopwatch clock;
    Progress(m_wines, "generating " + m_path);
    CreateWineDatabase(m_path, m_wines, kSeed);
    std::filesystem::copy_file(m_path, m_barePath, std::filesystem::copy_options::overwrite_existing);
    {
        plain::TAttachment att(m_path);
        plain::TTransaction tra(att);
        att.Select(tra, "SELECT ID FROM WINES", {},
                   [&](const std::vector<plain::TValue>& values) { m_wineIds.emplace_back(values[0].Text); });
    }
    Check(static_cast<int>(m_wineIds.size()) == m_wines, "the journal holds another number of wines");
    std::vector<std::string> looks;
    size_t smallest = kPictureBytes;
    for (int look = 0; look < kLooks; ++look) {
        looks.push_back(LookJpeg(look, kPictureBytes));
        smallest = std::min(smallest, looks.back().size());
    }
    // The rest of each file is its comment: the picture's own data is most of it.
    Progress(m_wines, std::to_string(kLooks) + " looks, each at least " + std::to_string(smallest / 1024) +
                          " KB of picture data");
    // Kept as the editor's save keeps a file: through the store, each wine's picture its front label.
    std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
    Check(!dm->PicturesFailure(), "the journal keeps no pictures");
    FbAttachment& att = dm->WinesIBDatabase.Attachment();
    FbTransaction& tra = dm->WinesIBTransaction.Handle();
    for (int i = 0; i < m_wines; ++i) {
        const std::string bytes = Numbered(looks[i % kLooks], i, kPictureBytes);
        const std::string file = "/labels/" + std::to_string(i) + ".jpg";
        const TKeepResult kept = TPictureStore(att, tra).KeepBytes(m_wineIds[i], kFrontLabel, bytes, file);
        Check(kept.Outcome == TKeepOutcome::koCopied && !kept.ScaledDown,
              "picture " + std::to_string(i) + " was not kept as it is: " + kept.Message);
        m_pictureIds.push_back(kept.PictureID);
        if (i % 500 == 499)
            tra.CommitRetaining();
    }
    tra.CommitRetaining();
    dm.reset();
    Progress(m_wines, "generated " + std::to_string(std::filesystem::file_size(m_path) >> 20) + " MB in " +
                          std::to_string(static_cast<int>(clock.Seconds())) + " s");
}

void TPictureBench::MeasureLoad() {
    Progress(m_wines, "load, with the pictures and without");
    const int runs = TRuns::For(m_wines).Load;
    TPairedTimes loads, bareLoads;
    for (int run = 0; run <= runs; ++run) {
        double load = 0, bare = 0;
        TFetchFloor floor;
        // The three in turn, each run starting with the next, so that none always meets the caches
        // another left.
        const std::function<void()> steps[] = {
            [&] { load = TWineBench::TimeConnect(m_path, m_wines); },
            [&] { floor = FetchEveryRow(m_path); },
            [&] { bare = TWineBench::TimeConnect(m_barePath, m_wines); },
        };
        for (int i = 0; i < 3; ++i)
            steps[(run + i) % 3]();
        Check(floor.Rows == m_wines, "the bare fetch read " + std::to_string(floor.Rows) + " rows");
        if (run > 0) { // run 0 warms up
            loads.Add(load, floor.Seconds);
            bareLoads.Add(bare, floor.Seconds);
        }
    }
    m_results.AddTimes(m_wines, "Load (Connect), a 300 KB picture kept for every wine", loads, 1.2);
    m_results.AddTimes(m_wines, "Load (Connect), the same wines without pictures", bareLoads, 0,
                       TResult::TJudge::Reported);
}

void TPictureBench::MeasureShown() {
    const QSize box = EditorBox();
    Progress(m_wines, "one picture shown, fit into " + BoxText(box));
    std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
    // The floor on the data module's own attachment and transaction: the same engine, cache and
    // snapshot.
    TPlainBlobSelect select(dm->WinesIBDatabase.Attachment().Handle(),
                            dm->WinesIBTransaction.Handle().Handle(), kSelectPicture);
    TPairedTimes times;
    for (int run = 0; run <= kShownRuns; ++run) {
        const std::string& id = m_pictureIds[(static_cast<size_t>(run) * 7919) % m_pictureIds.size()];
        // Both read a picture the engine's cache holds: the first read of one has a row of its own.
        g_sink = g_sink + select.Read({id}).size();
        QImage ours, plain;
        double measured = 0, floor = 0;
        TimePair(
            run,
            [&] {
                const std::optional<std::string> bytes = dm->PictureBytes(id);
                Check(bytes.has_value(), "the journal does not hold picture " + id);
                ours = LoadPictureBytes(*bytes, box);
            },
            [&] { plain = DecodePlainly(select.Read({id}), box); }, measured, floor);
        CheckSame(ours, plain);
        if (run > 0)
            times.Add(measured, floor);
    }
    m_results.AddTimes(m_wines, "One picture shown (PictureBytes + LoadPictureBytes, " + BoxText(box) + ")",
                       times, 1.2);
}

void TPictureBench::MeasureFirstAfterLoad() {
    const QSize box = EditorBox();
    Progress(m_wines, "the first picture after a load");
    const int runs = TRuns::For(m_wines).Load;
    TPairedTimes times;
    for (int run = 0; run <= runs; ++run) {
        // Each side its own wine of the same look, never read before in its attachment.
        const size_t ourWine = (static_cast<size_t>(run) * 2 * kLooks * 37) % m_wineIds.size();
        const size_t plainWine = (ourWine + kLooks) % m_wineIds.size();
        QImage ours, plain;
        double measured = 0, floor = 0;
        auto oursSide = [&] {
            std::unique_ptr<TWineDataModule> dm = TWineBench::Load(m_path, m_wines);
            TStopwatch clock;
            // What the editor does on opening the wine: its pictures, then the front label's bytes.
            const std::vector<TWinePicture> pictures = dm->WinePictures(m_wineIds[ourWine]);
            Check(!pictures.empty() && pictures.front().Role == kFrontLabel, "the wine shows no front label");
            const std::optional<std::string> bytes = dm->PictureBytes(pictures.front().PictureID);
            Check(bytes.has_value(), "the journal does not hold the wine's picture");
            ours = LoadPictureBytes(*bytes, box);
            measured = clock.Seconds();
        };
        auto plainSide = [&] {
            TPlainAttachment att(m_path);
            TStopwatch clock;
            TPlainBlobSelect select(att.Attachment(), att.Transaction(), kSelectWinePicture);
            plain = DecodePlainly(select.Read({m_wineIds[plainWine], kFrontLabel}), box);
            floor = clock.Seconds();
        };
        double ignored = 0;
        TimePair(run, oursSide, plainSide, ignored, ignored);
        Check(ours.size() == plain.size() && !plain.isNull(), "the first pictures differ in size");
        if (run > 0)
            times.Add(measured, floor);
    }
    m_results.AddTimes(m_wines, "First picture after a load (WinePictures + PictureBytes + LoadPictureBytes)",
                       times, 0, TResult::TJudge::Reported);
}
