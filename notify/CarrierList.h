// The carrier list of the master e-mail list's SMS frame: CarrierList.txt in the per-user program
// folder, a text file the operator edits. Each line that, trimmed, contains "[phone#@" in any
// letter case and ends with "]" is one carrier, typically its name followed by its gateway pattern
// in square brackets ("Example Mobile [phone#@sms.example.net]"); every other line is ignored. An
// alarm reaches a phone as an ordinary e-mail to the gateway address: the pattern in the line's
// last brackets with "phone#" replaced by the digits of the phone number.
#pragma once
#include "DesktopFile.h"

#include <QString>
#include <QStringList>

namespace CarrierList {

// The choice after the carrier lines, with which the operator types the gateway domain.
inline const QString NotInTheList = QStringLiteral("Not in the list");
// What the custom gateway box holds until the operator types one.
inline const QString CustomGatewayHint = QStringLiteral("your-carrier-here");

// True for a carrier line (the line is trimmed first).
bool IsCarrierLine(const QString &line);
// The carrier lines of the file, trimmed, in the file's order; none for a missing, empty or
// unreadable file. The file is read as UTF-8, or as the Windows code page when it is not UTF-8.
QStringList ReadCarrierLines(const QString &path);
// The choices of the carrier box: the carrier lines, then NotInTheList.
QStringList Choices(const QString &path);

// The gateway pattern of a carrier line: the text between its last "[" and its last character.
QString Gateway(const QString &carrierLine);
// The phone number as it goes into an address: the text without " ", "-", "(" and ")". Nothing
// else is checked.
QString PhoneDigits(const QString &phone);
// The address "Save" writes for a choice of the carrier box: with NotInTheList the digits, "@" and
// the custom gateway as typed; else the choice's gateway with every "phone#" (any case) replaced
// by the digits.
QString SmsAddress(const QString &choice, const QString &phone, const QString &customGateway);
// What the phone box shows when the frame opens on a row with this address: with an "@", the part
// before the first "@" when it is all digits, else nothing; without one, the box keeps `phoneNow`.
QString PhoneOfAddress(const QString &address, const QString &phoneNow);

// Editing the carrier list: it is made empty when it is missing, then handed to the desktop's
// editor, only as DesktopFile allows. The file work runs on a worker (PrepareForEditing), the
// hand-over on the UI thread (OpenPrepared).
struct Prepared
{
    QString error; // the list could not be made: why, in the words the operator is shown
    DesktopFile::Look found;
};
// Makes the list empty when nothing is at its path (never through a link to nothing, which is
// left as it is), then looks at it. Safe from any thread.
Prepared PrepareForEditing(const QString &path);
// Hands the prepared list to the desktop. Returns the empty text when it was opened, else the
// message that tells the operator why not.
QString OpenPrepared(const Prepared &prepared);

} // namespace CarrierList
