// The contents of a workspace file as plain data, and their conversion from and to the file's
// bytes: the keys in the order they are written, the value forms (text, integer, flag, rectangle,
// detail pair, lists joined by the character of code 3, protected secrets) and the rules by which
// each record is read. Nothing here touches a window or the site table.
#pragma once
#include "EmailSettings.h"
#include "LocationRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// Every key of the file, in the order the writer puts them.
enum class WsKey {
    MainRect,
    NewHost,
    NotifyInfo,
    LogFile,
    LogInt,
    LogDelInt,
    LogSizeLimit,
    LogAutoPrint,
    LogAutoPrintDetails,
    LogAutoEmail,
    LogAutoEmailDetails,
    LogEmailAddr,
    LogEmailSubj,
    LogFormat,
    LogAlarmSym,
    LogAppendMarkers,
    AccPW,
    Connected,
    DetailedOn,
    DetailedRect,
    EmailML,
    SMTPServer,
    SendersName,
    SendersEmail,
    SMTPPort,
    ReqAuth,
    UseOutlook,
    AuthUN,
    AuthPW,
    Subject,
    AdditionalMsg,
};
inline constexpr int WsKeyCount = int(WsKey::AdditionalMsg) + 1;

// The key text with its brackets, e.g. "[HOST.LOGINT]".
QString WorkspaceKeyText(WsKey key);
// The key of a key text (compared exactly, with case); empty for any other text.
std::optional<WsKey> FindWorkspaceKey(const QString &keyText);
// True for the keys of one site ([HOST.*]).
bool IsSiteKey(WsKey key);

// A window's left, top, width and height in twips. A missing part is one the file left empty or
// that did not fit; applying the rectangle leaves that coordinate as it is. A missing part is
// written empty and an empty part reads as missing, so a rectangle comes back as it was written.
using WorkspaceRect = std::array<std::optional<qint32>, 4>;

// One site of the file.
struct WorkspaceSite
{
    QString key; // "host:port", as the file holds it (not checked)
    std::array<QString, 20> NotifyInfo;
    LogSettings Logging;
    QString accPW;     // the unit password
    QString accPWKept; // a protected value this user cannot read, written back while accPW is empty
    // The protected value the file held (readable or not): written back when the password cannot
    // be protected now, so that a save never writes it in clear and never drops the one it had.
    QString accPWStored;
    bool connected = false;
    bool detailedOn = false;
    std::optional<WorkspaceRect> detailedRect; // none: the window stays where it placed itself
};

struct WorkspaceData
{
    std::optional<WorkspaceRect> mainRect;
    std::vector<WorkspaceSite> sites;
    EmailSettingsRecord email = DefaultEmailSettings();
    QString authUNKept; // protected SMTP user name / password this user cannot read (see accPWKept)
    QString authPWKept;
    QString authUNStored; // the protected values the file held (see accPWStored)
    QString authPWStored;
};

// What holds a protected value this user cannot read: the keys of those sites (each once, in the
// order of the sites), then "SMTP user name" and "SMTP password".
QStringList UnreadableSecrets(const WorkspaceData &data);

// The key and the value of a record text: the key runs from the first "[" to the first "]" after
// it; the value is the text without that key. Empty for the end-of-file record, and for a text
// without "[" or without a later "]".
struct RecordText
{
    QString key;
    QString value;
};
std::optional<RecordText> SplitRecord(const QString &text);

// What one record did: its key (empty when the record was skipped) and, for [MainRect] and
// [HOST.DETAILEDRECT], the parts of that record's rectangle (a missing part changes nothing).
struct AppliedRecord
{
    std::optional<WsKey> key;
    WorkspaceRect rect;
};
// Reads one record into data. Site records apply to the site the latest [NEWHOST] started and are
// skipped before the first; unknown keys are skipped. A number too large for its field is logged
// as an overflow and the field keeps its value.
AppliedRecord ApplyWorkspaceRecord(WorkspaceData &data, const QString &text);

// Reads a file's records one at a time into data, as ParseWorkspace does, so that other work can
// run between two records.
class WorkspaceRecordReader
{
public:
    explicit WorkspaceRecordReader(const QByteArray &bytes);
    bool atEnd() const { return m_offset >= m_bytes.size(); }
    // Reads the next record as ApplyWorkspaceRecord reads its text.
    AppliedRecord applyNext(WorkspaceData &data);

private:
    QByteArray m_bytes;
    qsizetype m_offset = 0;
};

// Reads a whole file's bytes (e-mail settings starting from their defaults).
WorkspaceData ParseWorkspace(const QByteArray &bytes);
// True for an empty file and for a file in which at least one record holds a key of the table;
// anything else is not a workspace.
bool LooksLikeWorkspace(const QByteArray &bytes);
// The number of sites a file names (its [NEWHOST] records), read without building anything.
qsizetype CountWorkspaceSites(const QByteArray &bytes);

// The first damage of a file that makes all of it unreadable: a record that the end of the file cuts
// off (its two length bytes included), or a new-site record whose key is no site key as Hosts > Add
// Location makes them ("host:port"). A length changed by a stray bit ends up in one of these: the
// records after it no longer start where their length bytes are. Nothing for a whole file.
struct WorkspaceDamage
{
    qsizetype record = 0; // counted from 1
    qsizetype offset = 0; // the byte the record starts at, counted from 0
    QString what;         // what is wrong with it, ready to follow "record N at byte M"
};
std::optional<WorkspaceDamage> FindWorkspaceDamage(const QByteArray &bytes);

// The records of kinds the reader does not know (skipped when the file loads, and not written
// again): how many there are, and each kind once, in the order met ("a record without a key" for a
// text without a bracketed key).
struct UnknownRecords
{
    qsizetype count = 0;
    QStringList kinds;
};
UnknownRecords FindUnknownRecords(const QByteArray &bytes);

// The file's bytes, and the stored form of each secret as it went into them.
struct BuiltWorkspace
{
    QByteArray bytes;
    std::vector<QString> sitePasswords; // per site of data.sites, in its order
    QString authUN;
    QString authPW;
    // The secrets that could not be protected (no usable per-user key): each was written as the file
    // held it (its accPWStored, authUNStored, authPWStored), or empty; named by site key, "SMTP user
    // name" and "SMTP password".
    QStringList notStored;
};
// [MainRect], the records of each site, then the e-mail records. Secrets are written protected for
// this user; a kept value is written back as it was read. A secret is never written in clear.
BuiltWorkspace BuildWorkspaceBytes(const WorkspaceData &data);
