#include "platform/core/Exceptions.h"
#include "store/WinePictureFit.h"
#include "store/WinePictures.h"

// A build without a picture decoder keeps what it need not decode, as it is.
TFittedPicture FitKeptPicture(std::string_view bytes) {
    TFittedPicture fitted;
    fitted.Type = PictureType(bytes);
    if (fitted.Type.empty())
        throw Exception("Not a picture the program reads");
    if (static_cast<long long>(bytes.size()) > kMaxKeptPictureBytes)
        throw Exception("Pictures over 20 MB are kept by the journal window, which can scale them down");
    fitted.Bytes = bytes;
    return fitted;
}
