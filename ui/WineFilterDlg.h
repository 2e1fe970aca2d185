#pragma once

#include "store/WineDM.h"

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;

/// The "Filter" dialog: what a wine lover asks of the list (types, countries, grapes, regions,
/// ranges of vintage, rating, price, purchase and tasting dates, never tasted). Choices come from
/// the journal's own values.
class TWineFilterDlg : public QDialog {
    Q_OBJECT
public:
    struct Choices {
        std::vector<std::string> Countries, Grapes, Regions;
    };
    TWineFilterDlg(QWidget* parent, const Choices& choices, const TWineFilter& filter);

    /// The filter as the dialog's controls now say.
    TWineFilter Filter() const;
    void SetFilter(const TWineFilter& filter);

    // The controls, by what they ask (tests drive them).
    std::vector<QCheckBox*> TypeBoxes;
    QListWidget* CountryList;
    QListWidget* GrapeList;
    QListWidget* RegionList;
    QLineEdit *VintageFrom, *VintageTo, *RatingFrom, *RatingTo, *PriceFrom, *PriceTo;
    QDateEdit *PurchasedFrom, *PurchasedTo, *TastedFrom, *TastedTo;
    QCheckBox* NeverTastedBox;
};

/// The wine types the filter offers, as the journal writes them.
const std::vector<std::string>& WineTypeWords();
