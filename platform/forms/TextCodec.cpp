#include "platform/forms/TextCodec.h"

#include <QStringDecoder>

namespace {

// Windows-1252 at 0x80-0x9F; the five bytes it leaves undefined map to the C1 controls, as
// Windows itself converts them, so they too come back unchanged.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(QChar(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t(byte)));
    }
    return text;
}

} // namespace

QString DecodeText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return utf8.hasError() ? DecodeCp1252(bytes) : text;
}

std::string EncodeText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString TShownText::Show(const std::string& bytes) {
    m_bytes = bytes;
    m_shown = DecodeText(bytes);
    return m_shown;
}

std::string TShownText::Value(const QString& current) const {
    return current == m_shown ? m_bytes : EncodeText(current);
}
