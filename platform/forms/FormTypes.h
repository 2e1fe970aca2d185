#pragma once

// Types shared by the forms, controls and their handlers.

#include <QObject>
#include <functional>

/// Anything that sends an event: a form, a control, an action or a menu item.
using TObject = QObject;

/// An event handler taking only its sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;
/// A key-press handler; setting `key` to 0 swallows the key, another value replaces it.
using TKeyPressEvent = std::function<void(TObject* Sender, char& key)>;

enum class TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

/// Where a form appears when it is shown.
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

/// How a control sits in its parent's client area; see TControl.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

/// Edges of the parent a control keeps its distance to.
enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

enum TCursor {
    crDefault,
    crArrow,
    crHandPoint,
    crIBeam,
    crSizeNS,
    crSizeWE,
    crVSplit,
    crHSplit,
    crHourGlass
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
