#pragma once

// Between the wine editor's picture tab and the journal's pictures: what the journal keeps for the
// wine handed to the editor, the back label handed to the save, and what the save said of them.

#include "ui/WinePictureTab.h"

#include <string>

class TfrmWine;
class TWineCls;

/// The pictures the open journal keeps for the wine `wineId`, read now; their bytes are read and
/// decoded (under the bounds of a file) only when the editor needs them.
TKeptPictures KeptPicturesOf(const std::string& wineId);

/// Tells the data module which back label `editor` holds (none: the kept one goes), for the next
/// AddWine or UpdateWine.
void HandPictureFilesOver(const TfrmWine& editor);

/// What the last save did with the pictures that the user should hear: a picture stored scaled
/// down. Empty when there is nothing to say.
std::string SavedPicturesReport(const TWineCls& wine, const TfrmWine& editor);
