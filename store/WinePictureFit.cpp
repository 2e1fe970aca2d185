#include "store/WinePictureFit.h"

#include "platform/picture/PictureBytes.h"
#include "store/WinePictures.h"

TFittedPicture FitKeptPicture(std::string_view bytes) {
    return FitPicture(bytes, kMaxKeptPictureBytes, kMaxKeptPictureSide);
}
