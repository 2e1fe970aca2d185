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
    CountryList = ValueList(this, choices.countries);
    form->addRow(QStringLiteral("Country:"), CountryList);
    GrapeList = ValueList(this, choices.grapes);
    form->addRow(QStringLiteral("Grape:"), GrapeList);
    RegionList = ValueList(this, choices.regions);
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
            f.types.push_back(WineTypeWords()[i]);
    f.countries = Checked(CountryList);
    f.grapes = Checked(GrapeList);
    f.regions = Checked(RegionList);
    f.vintageFrom = NumberOf(VintageFrom);
    f.vintageTo = NumberOf(VintageTo);
    f.ratingFrom = NumberOf(RatingFrom);
    f.ratingTo = NumberOf(RatingTo);
    f.priceFrom = NumberOf(PriceFrom);
    f.priceTo = NumberOf(PriceTo);
    f.purchasedFrom = DateOf(PurchasedFrom);
    f.purchasedTo = DateOf(PurchasedTo);
    f.neverTasted = NeverTastedBox->isChecked();
    if (!f.neverTasted) {
        f.tastedFrom = DateOf(TastedFrom);
        f.tastedTo = DateOf(TastedTo);
    }
    return f;
}

void TWineFilterDlg::SetFilter(const TWineFilter& f) {
    for (size_t i = 0; i < TypeBoxes.size(); ++i)
        TypeBoxes[i]->setChecked(std::find(f.types.begin(), f.types.end(), WineTypeWords()[i]) !=
                                 f.types.end());
    Check(CountryList, f.countries);
    Check(GrapeList, f.grapes);
    Check(RegionList, f.regions);
    ShowNumber(VintageFrom, f.vintageFrom);
    ShowNumber(VintageTo, f.vintageTo);
    ShowNumber(RatingFrom, f.ratingFrom);
    ShowNumber(RatingTo, f.ratingTo);
    ShowNumber(PriceFrom, f.priceFrom);
    ShowNumber(PriceTo, f.priceTo);
    ShowDate(PurchasedFrom, f.purchasedFrom);
    ShowDate(PurchasedTo, f.purchasedTo);
    ShowDate(TastedFrom, f.tastedFrom);
    ShowDate(TastedTo, f.tastedTo);
    NeverTastedBox->setChecked(f.neverTasted);
}
