// A list of choices that assistive technology names by its caption: its accessible name, else the
// label whose buddy it is, with the current choice as its value. Qt's own accessible interface of
// a combo box gives the current choice as its name on this platform, so that a screen reader would
// announce "Every week" where the list is "Auto-print (default printer)". The list tells when the
// user opens it, before a choice is made.
#pragma once
#include <QComboBox>

class LabelledComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LabelledComboBox(QWidget *parent = nullptr);
    void showPopup() override;

signals:
    void dropDown();
};
