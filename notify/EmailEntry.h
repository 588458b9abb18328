// One recipient of the master e-mail list: address, name and daily time window joined by the
// character of code 8. Readers take the first three parts of the text, a missing part reading as
// empty; the master list writes all three, so an empty row is two characters of code 8.
#pragma once
#include <QString>

struct EmailEntry
{
    QString Email;      // one or more addresses separated by ";" or ","
    QString Name;       // shown only in the master list
    QString TimeWindow; // see TimeWindow.h

    static EmailEntry fromText(const QString &text);
    QString toText() const;
    // No address: nothing is mailed to the entry.
    bool isFree() const { return Email.isEmpty(); }
};

// The separator of the three parts.
inline constexpr QChar EmailEntrySeparator = QChar(8);
