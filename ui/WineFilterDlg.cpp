#include "ui/WineFilterDlg.h"

#include "platform/db/TextFold.h"
#include "platform/forms/TextCodec.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {
/// Day 0 of a TDateTime.
const QDate kDayZero(1899, 12, 30);
/// The earliest date a date box offers; it reads "any".
const QDate kAnyDate(1900, 1, 1);

QListWidget* ValueList(QWidget* parent, const std::vector<std::string>& values) {
    auto* list = new QListWidget(parent);
    for (const std::string& value : values) {
        auto* item = new QListWidgetItem(DecodeText(value), list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(value));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setFixedHeight(72);
    return list;
}

std::vector<std::string> Checked(const QListWidget* list) {
    std::vector<std::string> values;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            values.push_back(list->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    return values;
}

void Check(QListWidget* list, const std::vector<std::string>& values) {
    for (int i = 0; i < list->count(); ++i) {
        const std::string value = list->item(i)->data(Qt::UserRole).toByteArray().toStdString();
        list->item(i)->setCheckState(
            std::find(values.begin(), values.end(), value) != values.end() ? Qt::Checked : Qt::Unchecked);
    }
}

std::optional<double> NumberOf(const QLineEdit* edit) {
    double value = 0;
    if (!NumberInText(edit->text().toStdString(), value))
        return std::nullopt;
    return value;
}

void ShowNumber(QLineEdit* edit, std::optional<double> value) {
    edit->setText(value ? QString::number(*value) : QString());
}

QDateEdit* DateBox(QWidget* parent) {
    auto* box = new QDateEdit(parent);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setMinimumDate(kAnyDate);
    box->setSpecialValueText(QStringLiteral("any"));
    box->setDate(kAnyDate);
    return box;
}

std::optional<double> DateOf(const QDateEdit* box) {
    if (box->date() <= kAnyDate)
        return std::nullopt;
    return static_cast<double>(kDayZero.daysTo(box->date()));
}

void ShowDate(QDateEdit* box, std::optional<double> value) {
    box->setDate(value ? kDayZero.addDays(static_cast<qint64>(*value)) : kAnyDate);
}

/// "from" and "to" side by side.
QWidget* Range(QWidget* parent, QWidget* from, QWidget* to) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(from);
    layout->addWidget(new QLabel(QStringLiteral("to"), row));
    layout->addWidget(to);
    return row;
}

QLineEdit* NumberBox(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(QStringLiteral("any"));
    return edit;
}
} // namespace

const std::vector<std::string>& WineTypeWords() {
    static const std::vector<std::string> words = {"White", "Red", "Rose", "Sparkling"};
    return words;
}

TWineFilterDlg::TWineFilterDlg(QWidget* parent, const Choices& choices, const TWineFilter& filter)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Filter"));
    auto* form = new QFormLayout(this);

    auto* types = new QWidget(this);
    auto* typesLayout = new QHBoxLayout(types);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    for (const std::string& word : WineTypeWords()) {
        auto* box = new QCheckBox(QString::fromStdString(word), types);
        typesLayout->addWidget(box);
        TypeBoxes.push_back(box);
    }
    form->addRow(QStringLiteral("Type:"), types);
    CountryList = ValueList(this, choices.Countries);
    form->addRow(QStringLiteral("Country:"), CountryList);
    GrapeList = ValueList(this, choices.Grapes);
    form->addRow(QStringLiteral("Grape:"), GrapeList);
    RegionList = ValueList(this, choices.Regions);
    form->addRow(QStringLiteral("Region:"), RegionList);
    VintageFrom = NumberBox(this);
    VintageTo = NumberBox(this);
    form->addRow(QStringLiteral("Vintage from:"), Range(this, VintageFrom, VintageTo));
    RatingFrom = NumberBox(this);
    RatingTo = NumberBox(this);
    form->addRow(QStringLiteral("Rating from:"), Range(this, RatingFrom, RatingTo));
    PriceFrom = NumberBox(this);
    PriceTo = NumberBox(this);
    form->addRow(QStringLiteral("Price from:"), Range(this, PriceFrom, PriceTo));
    PurchasedFrom = DateBox(this);
    PurchasedTo = DateBox(this);
    form->addRow(QStringLiteral("Purchased from:"), Range(this, PurchasedFrom, PurchasedTo));
    TastedFrom = DateBox(this);
    TastedTo = DateBox(this);
    form->addRow(QStringLiteral("Tasted from:"), Range(this, TastedFrom, TastedTo));
    NeverTastedBox = new QCheckBox(QStringLiteral("Never tasted"), this);
    form->addRow(QString(), NeverTastedBox);
    connect(NeverTastedBox, &QCheckBox::toggled, this, [this](bool on) {
        TastedFrom->setEnabled(!on);
        TastedTo->setEnabled(!on);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, [this] { SetFilter(TWineFilter{}); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    SetFilter(filter);
}

TWineFilter TWineFilterDlg::Filter() const {
    TWineFilter f;
    for (size_t i = 0; i < TypeBoxes.size(); ++i)
        if (TypeBoxes[i]->isChecked())
            f.Types.push_back(WineTypeWords()[i]);
    f.Countries = Checked(CountryList);
    f.Grapes = Checked(GrapeList);
    f.Regions = Checked(RegionList);
    f.VintageFrom = NumberOf(VintageFrom);
    f.VintageTo = NumberOf(VintageTo);
    f.RatingFrom = NumberOf(RatingFrom);
    f.RatingTo = NumberOf(RatingTo);
    f.PriceFrom = NumberOf(PriceFrom);
    f.PriceTo = NumberOf(PriceTo);
    f.PurchasedFrom = DateOf(PurchasedFrom);
    f.PurchasedTo = DateOf(PurchasedTo);
    f.NeverTasted = NeverTastedBox->isChecked();
    if (!f.NeverTasted) {
        f.TastedFrom = DateOf(TastedFrom);
        f.TastedTo = DateOf(TastedTo);
    }
    return f;
}

void TWineFilterDlg::SetFilter(const TWineFilter& f) {
    for (size_t i = 0; i < TypeBoxes.size(); ++i)
        TypeBoxes[i]->setChecked(std::find(f.Types.begin(), f.Types.end(), WineTypeWords()[i]) !=
                                 f.Types.end());
    Check(CountryList, f.Countries);
    Check(GrapeList, f.Grapes);
    Check(RegionList, f.Regions);
    ShowNumber(VintageFrom, f.VintageFrom);
    ShowNumber(VintageTo, f.VintageTo);
    ShowNumber(RatingFrom, f.RatingFrom);
    ShowNumber(RatingTo, f.RatingTo);
    ShowNumber(PriceFrom, f.PriceFrom);
    ShowNumber(PriceTo, f.PriceTo);
    ShowDate(PurchasedFrom, f.PurchasedFrom);
    ShowDate(PurchasedTo, f.PurchasedTo);
    ShowDate(TastedFrom, f.TastedFrom);
    ShowDate(TastedTo, f.TastedTo);
    NeverTastedBox->setChecked(f.NeverTasted);
}
