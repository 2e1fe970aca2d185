#pragma once

// The wine editor made as the Add and Edit commands make it, for tests that drive it as a user
// does.

#include "ModalDriver.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/forms/Action.h"
#include "platform/forms/Application.h"
#include "platform/forms/BitBtn.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/MessageBoxRecorder.h"
#include "platform/forms/OpenPictureDialog.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/Panel.h"
#include "platform/forms/RadioGroup.h"
#include "platform/forms/SpeedButton.h"
#include "platform/forms/TabSheet.h"
#include "platform/ini/IniFile.h"
#include "settings/FrmSettings.h"
#include "store/WineCls.h"
#include "ui/WineFrm.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

constexpr double kDesignTimeOfDay = (15 * 3600 + 7 * 60 + 17) / 86400.0;

// Each case starts without a settings file and with the program's start-up editor alive, so the
// dialogs a case makes are named "frmWine_1" as those of the Add and Edit commands are.
class WineFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveIni();
        ImageFileName.clear();
        m_startup = std::make_unique<TfrmWine>();
    }

    void TearDown() override {
        m_startup.reset();
        TOpenPictureDialog::SetExecuteHook({});
        RemoveIni();
    }

    static void RemoveIni() {
        std::error_code ec;
        fs::remove_all(TFrmSettings::FileName(), ec);
    }

    static int IniInt(const std::string& section, const std::string& key) {
        return TIniFile(TFrmSettings::FileName()).ReadInteger(section, key, -1);
    }

    /// The geometry keys of `section` as "Top=.. Left=.. Width=.. Height=.. InitMax=..".
    static std::string IniText(const std::string& section) {
        TIniFile ini(TFrmSettings::FileName());
        std::string text;
        for (const char* key : {"Top", "Left", "Width", "Height", "InitMax"})
            text += (text.empty() ? "" : " ") + std::string(key) + "=" + ini.ReadString(section, key, "?");
        return text;
    }

    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    std::string WriteJpeg(const char* name, int width, int height, QColor colour) const {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), "JPG", 95));
        return Path(name);
    }

    std::string WriteFile(const char* name, const QByteArray& bytes) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    }

    static TWineCls FullWine() {
        TWineCls wine;
        wine.ID = "{0C3A9A5E-6B1D-4F3E-9A51-2B7C8D9E0F12}";
        wine.Wine = "Chateau Margaux";
        wine.Vineyard = "Margaux";
        wine.Region = "Bordeaux";
        wine.Supplier = "Cellar Door";
        wine.Colour = "Red";
        wine.Purchased = EncodeDate(2019, 3, 14);
        wine.Price = "120.50";
        wine.Vintage = "2015";
        wine.Notes = "Blackcurrant,\r\ncedar.";
        wine.Rating = "9";
        wine.Grape = "Cabernet Sauvignon";
        wine.TasteDate = EncodeDate(2020, 1, 2);
        return wine;
    }

    // Runs the dialog modally; `drive` runs once it is up and must end it.
    static int RunModal(TfrmWine& dialog, const std::function<void(TfrmWine&)>& drive) {
        return ::RunModal(dialog, [&](TForm&) { drive(dialog); }).result;
    }

    // What the Add and Edit commands do with a dialog: load, run, read back only after OK, free.
    int RunCommand(TWineCls& wine, const std::function<void(TfrmWine&)>& drive) {
        auto dialog = std::make_unique<TfrmWine>();
        EXPECT_EQ(dialog->Name(), "frmWine_1");
        dialog->LoadFromWine(wine);
        const int result = RunModal(*dialog, drive);
        if (result == mrOk)
            dialog->SaveToWine(wine);
        return result;
    }

    TMessageBoxRecorder m_boxes;
    int m_argc = 1;
    char m_arg0[16] = "ui_winefrmtest";
    char* m_argv[2] = {m_arg0, nullptr};
    TApplication m_application{m_argc, m_argv};
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmWine> m_startup;
};
