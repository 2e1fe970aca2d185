#include "platform/picture/PictureType.h"

#include "platform/picture/PictureMagic.h"

const TPictureMagic* PictureMagicOf(std::string_view bytes) {
    using namespace std::string_view_literals;
    static const TPictureMagic kMagic[] = {
        {"jpeg", nullptr, nullptr, "\xFF\xD8\xFF"sv},
        {"png", "png", "PNG image is not valid", "\x89PNG\r\n\x1A\n"sv},
        {"bmp", "bmp", "Bitmap image is not valid", "BM"sv},
        {"gif", "gif", "GIF image is not valid", "GIF8"sv},
        {"ico", "ico", "Icon image is not valid", "\0\0\1\0"sv},
    };
    for (const TPictureMagic& m : kMagic)
        if (bytes.substr(0, m.Start.size()) == m.Start)
            return &m;
    return nullptr;
}

std::string PictureType(std::string_view bytes) {
    const TPictureMagic* magic = PictureMagicOf(bytes);
    return magic ? magic->Type : "";
}

std::string PictureTypeExtension(std::string_view type) {
    return type == "jpeg" ? "jpg" : std::string(type);
}
