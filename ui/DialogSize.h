#pragma once

class QDialog;

/// Gives `dialog` the size the user last gave a dialog of its object name (never smaller than its
/// texts need) and keeps the size it has when it closes, in the settings section of that name.
void KeepDialogSize(QDialog* dialog);
