#include "WorkspaceFormat.h"

#include "Ansi.h"
#include "DataProtection.h"
#include "PeerText.h"
#include "ProgramOptions.h"
#include "SiteKey.h"
#include "WorkspaceRecords.h"
#include "modMain.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <cstring>

namespace {

const TrapSite LoadSite{QStringLiteral("ProcessWorkSpaceLoad"), QStringLiteral("Module"),
                        QStringLiteral("modMain")};

constexpr const char *KeyTexts[WsKeyCount] = {
    "[MainRect]",
    "[NEWHOST]",
    "[HOST.NOTIFYINFO]",
    "[HOST.LOGFILE]",
    "[HOST.LOGINT]",
    "[HOST.LOGDELINT]",
    "[HOST.LOGSIZELIMIT]",
    "[HOST.LOGAUTOPRINT]",
    "[HOST.LOGAUTOPRINTDETAILS]",
    "[HOST.LOGAUTOEMAIL]",
    "[HOST.LOGAUTOEMAILDETAILS]",
    "[HOST.LOGEMAILADDR]",
    "[HOST.LOGEMAILSUBJ]",
    "[HOST.LOGFORMAT]",
    "[HOST.LOGALARMSYM]",
    "[HOST.LOGAPPENDMARKERS]",
    "[HOST.ACCPW]",
    "[HOST.CONNECTED]",
    "[HOST.DETAILEDON]",
    "[HOST.DETAILEDRECT]",
    "[EMAILML]",
    "[SMTP.SMTPServer]",
    "[SMTP.SendersName]",
    "[SMTP.SendersEmail]",
    "[SMTP.SMTPPort]",
    "[SMTP.ReqAuth]",
    "[SMTP.UseOutlook]",
    "[SMTP.AuthUN]",
    "[SMTP.AuthPW]",
    "[SMTP.Subject]",
    "[SMTP.AdditionalMsg]",
};

const QChar PartSeparator(3);

// The key texts as the writer puts them and as the byte reader compares them.
const std::array<QString, WsKeyCount> &keyStrings()
{
    static const std::array<QString, WsKeyCount> texts = [] {
        std::array<QString, WsKeyCount> t;
        for (int i = 0; i < WsKeyCount; ++i)
            t[size_t(i)] = QString::fromLatin1(KeyTexts[i]);
        return t;
    }();
    return texts;
}

// The key of a record's key bytes ("[" to "]"), compared exactly as FindWorkspaceKey compares the
// key text: every key is ASCII, which the code page maps byte for character, and no other byte maps
// to an ASCII character.
std::optional<WsKey> keyOfBytes(QByteArrayView keyBytes)
{
    static const std::array<QByteArrayView, WsKeyCount> keys = [] {
        std::array<QByteArrayView, WsKeyCount> k;
        for (int i = 0; i < WsKeyCount; ++i)
            k[size_t(i)] = QByteArrayView(KeyTexts[i]);
        return k;
    }();
    for (int i = 0; i < WsKeyCount; ++i)
        if (keys[size_t(i)] == keyBytes)
            return WsKey(i);
    return std::nullopt;
}

// A record's bytes split as SplitRecord splits its text: the key from the first "[" to the first
// "]" after it, the value the rest. The value is decoded only when it is asked for, so that the
// walks over a whole file build no text for the records they pass by.
struct RecordBytes
{
    QByteArrayView bytes;
    qsizetype open = -1; // the key's "[", -1 without a key
    qsizetype close = -1; // its "]"

    explicit RecordBytes(QByteArrayView record) : bytes(record)
    {
        const char *data = record.data();
        const auto *o = static_cast<const char *>(std::memchr(data, '[', size_t(record.size())));
        if (!o)
            return;
        const qsizetype at = o - data;
        const auto *c = static_cast<const char *>(std::memchr(o, ']', size_t(record.size() - at)));
        if (!c)
            return;
        open = at;
        close = c - data;
    }
    bool hasKey() const { return open >= 0; }
    QByteArrayView keyBytes() const { return bytes.sliced(open, close - open + 1); }
    std::optional<WsKey> key() const { return hasKey() ? keyOfBytes(keyBytes()) : std::nullopt; }
    QString keyText() const { return Ansi::toUnicode(keyBytes()); }
    QString value() const
    {
        const QByteArrayView after = bytes.sliced(close + 1);
        if (open == 0)
            return Ansi::toUnicode(after);
        return Ansi::toUnicode(bytes.first(open)) + Ansi::toUnicode(after);
    }
};

const QHash<QString, WsKey> &keyIndex()
{
    static const QHash<QString, WsKey> index = [] {
        QHash<QString, WsKey> h;
        for (int i = 0; i < WsKeyCount; ++i)
            h.insert(QString::fromLatin1(KeyTexts[i]), WsKey(i));
        return h;
    }();
    return index;
}

// A list of k texts: missing parts are empty, parts beyond the k-th are dropped.
template <size_t K> std::array<QString, K> listOf(const QString &value)
{
    std::array<QString, K> out;
    const QStringList parts = value.split(PartSeparator);
    for (size_t i = 0; i < K && i < size_t(parts.size()); ++i)
        out[i] = parts[qsizetype(i)];
    return out;
}

template <size_t K> QString joinList(const std::array<QString, K> &parts)
{
    QString out;
    for (size_t i = 0; i < K; ++i) {
        if (i)
            out += PartSeparator;
        out += parts[i];
    }
    return out;
}

bool readFlag(const QString &value)
{
    return ReadNumber(value) == 1;
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

// An integer field: the leading number (its absolute value when asked), rounded and stored in the
// field's width; an overflow is logged and the field keeps its value.
template <typename T> void readWhole(T &field, const QString &value, bool absolute, int line)
{
    const double n = ReadNumber(value);
    StoreWhole(field, absolute ? std::fabs(n) : n, LoadSite, line);
}

// The two bytes of a detail pair: byte 0 from the first character, byte 1 from the last; both 0
// for an empty value.
std::array<quint8, 2> readDetailPair(const QString &value)
{
    if (value.isEmpty())
        return {0, 0};
    const int first = Ansi::codeOf(value.front());
    const int last = Ansi::codeOf(value.back());
    return {quint8(qMax(first, 0)), quint8(qMax(last, 0))};
}

QString detailPairText(const std::array<quint8, 2> &pair)
{
    const char bytes[2] = {char(pair[0]), char(pair[1])};
    return Ansi::toUnicode(QByteArray(bytes, 2));
}

QString rectText(const std::optional<WorkspaceRect> &rect)
{
    if (!rect)
        return {};
    std::array<QString, 4> parts;
    for (size_t i = 0; i < 4; ++i)
        if ((*rect)[i])
            parts[i] = QString::number(*(*rect)[i]);
    return joinList(parts);
}

// The parts of a rectangle record: an empty part, or one too large, is missing.
WorkspaceRect readRect(const QString &value, bool absolute, int line)
{
    WorkspaceRect rect;
    const auto parts = listOf<4>(value);
    for (size_t i = 0; i < 4; ++i) {
        if (parts[i].isEmpty())
            continue;
        const double n = ReadNumber(parts[i]);
        qint32 v = 0;
        if (StoreWhole(v, absolute ? std::fabs(n) : n, LoadSite, line))
            rect[i] = v;
    }
    return rect;
}

// Puts the present parts into a rectangle; a record without any part leaves it as it was.
void mergeRect(std::optional<WorkspaceRect> &into, const WorkspaceRect &parts)
{
    if (!parts[0] && !parts[1] && !parts[2] && !parts[3])
        return;
    if (!into)
        into = WorkspaceRect{};
    for (size_t i = 0; i < 4; ++i)
        if (parts[i])
            (*into)[i] = parts[i];
}

// Reads a secret: the plain text, or, for a protected value this user cannot unprotect, the value
// itself kept in `kept` (so that it can be written back unchanged). A value in protected form is
// also noted in `stored`, readable or not.
void readSecret(const QString &value, QString &plain, QString &kept, QString &stored)
{
    const SecretValue secret = ReadSecret(value);
    plain = secret.text;
    kept = secret.unreadable ? value : QString();
    stored = value.startsWith(QLatin1String(SecretMarker)) ? value : QString();
}

// The stored form of a secret: protected when there is a plain text, else the kept value as it
// was read, else empty. A plain text that cannot be protected is not written: the value the file
// held stands in for it (empty when none), and its name is noted.
QString storedSecret(const QString &plain, const QString &kept, const QString &asRead, const QString &name,
                     QStringList &notStored)
{
    if (plain.isEmpty())
        return kept;
    // An unchanged secret is written back as the file held it: a workspace saved without a change
    // keeps its bytes, and a key that is unavailable now does not matter for it.
    if (asRead.startsWith(QLatin1String(SecretMarker))) {
        const SecretValue held = ReadSecret(asRead);
        if (!held.unreadable && held.text == plain)
            return asRead;
    }
    const QString stored = ProtectSecret(plain);
    if (!stored.isEmpty())
        return stored;
    notStored << name;
    return asRead;
}

// The stored form of a site's log file. A path the file's one-byte alphabet cannot hold is the
// program's own default in a data folder named in another alphabet (a path the operator types or
// picks with such characters is refused there): it is stored blank, which stands for that default
// file, instead of as a path with "?" in it that leads nowhere.
QString storedLogFile(const QString &path)
{
    return Ansi::unrepresentable(path).isEmpty() ? path : QString();
}

// Hands the key of every record of a file, read as ReadBinString reads them (none for a record
// without a key of the table), to `visit` until it returns false.
template <typename Visit> void forEachKey(const QByteArray &bytes, Visit visit)
{
    for (qsizetype offset = 0; offset < bytes.size();) {
        const BinRecord record = NextBinRecord(bytes, offset);
        offset = record.next;
        if (!visit(record.endOfFile ? std::nullopt : RecordBytes(record.bytes).key()))
            return;
    }
}

// Walks the records of a file as they lie in its bytes, handing each one's number, offset and bytes
// to `visit` until it returns false. Returns the damage that stopped the walk, if any.
template <typename Visit> std::optional<WorkspaceDamage> walkRecords(const QByteArray &bytes, Visit visit)
{
    qsizetype offset = 0;
    for (qsizetype record = 1; offset < bytes.size(); ++record) {
        const qsizetype left = bytes.size() - offset;
        if (left < 2)
            return WorkspaceDamage{record, offset,
                                   QStringLiteral("is cut off by the end of the file within its length")};
        const qsizetype length =
            qsizetype(quint8(bytes[offset])) + (qsizetype(quint8(bytes[offset + 1])) << 8) + 1;
        if (length > left - 2)
            return WorkspaceDamage{
                record, offset,
                QStringLiteral("runs past the end of the file (it says %1 bytes, %2 are left)")
                    .arg(length)
                    .arg(left - 2)};
        if (!visit(record, offset, QByteArrayView(bytes).sliced(offset + 2, length)))
            return std::nullopt;
        offset += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<WorkspaceDamage> FindWorkspaceDamage(const QByteArray &bytes)
{
    std::optional<WorkspaceDamage> badKey;
    const auto cut = walkRecords(bytes, [&badKey](qsizetype record, qsizetype offset, QByteArrayView text) {
        const RecordBytes split(text);
        if (split.key() != WsKey::NewHost)
            return true;
        const QString value = split.value();
        if (SiteKeyAllowed(value))
            return true;
        badKey = WorkspaceDamage{record, offset,
                                 QStringLiteral("names the site \"%1\", which is no host:port")
                                     .arg(PeerText::printable(value.left(80)))};
        return false;
    });
    return badKey ? badKey : cut;
}

UnknownRecords FindUnknownRecords(const QByteArray &bytes)
{
    UnknownRecords unknown;
    walkRecords(bytes, [&unknown](qsizetype, qsizetype, QByteArrayView text) {
        if (text.size() == 1 && text[0] == '\0')
            return true; // the reader's end-of-file record
        const RecordBytes split(text);
        if (split.key())
            return true;
        ++unknown.count;
        const QString kind = split.hasKey() ? PeerText::printable(split.keyText().left(80))
                                            : QStringLiteral("a record without a key");
        if (!unknown.kinds.contains(kind))
            unknown.kinds << kind;
        return true;
    });
    return unknown;
}

QString WorkspaceKeyText(WsKey key)
{
    return keyStrings()[size_t(key)];
}

std::optional<WsKey> FindWorkspaceKey(const QString &keyText)
{
    const auto it = keyIndex().constFind(keyText);
    if (it == keyIndex().constEnd())
        return std::nullopt;
    return *it;
}

bool IsSiteKey(WsKey key)
{
    return key >= WsKey::NotifyInfo && key <= WsKey::DetailedRect;
}

std::optional<RecordText> SplitRecord(const QString &text)
{
    if (text.size() == 1 && text[0] == QChar(0))
        return std::nullopt;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(QLatin1Char(']'), open);
    if (close < 0)
        return std::nullopt;
    // Only the key itself is taken out: a value may hold the key's text (a template, a name) and
    // keeps it.
    return RecordText{text.mid(open, close - open + 1), text.left(open) + text.mid(close + 1)};
}

namespace {

// A record of a site's software-log settings.
void applyLogRecord(LogSettings &log, WsKey key, const QString &value)
{
    switch (key) {
    case WsKey::LogFile:
        log.LogFile = value;
        break;
    case WsKey::LogInt:
        readWhole(log.LogInt, value, true, __LINE__);
        break;
    case WsKey::LogDelInt:
        readWhole(log.LogDelInt, value, true, __LINE__);
        break;
    case WsKey::LogSizeLimit:
        readWhole(log.LogSizeLimit, value, true, __LINE__);
        break;
    case WsKey::LogAutoPrint:
        readWhole(log.LogAutoPrint, value, true, __LINE__);
        break;
    case WsKey::LogAutoPrintDetails:
        log.LogAutoPrintDetails = readDetailPair(value);
        break;
    case WsKey::LogAutoEmail:
        readWhole(log.LogAutoEmail, value, true, __LINE__);
        break;
    case WsKey::LogAutoEmailDetails:
        log.LogAutoEmailDetails = readDetailPair(value);
        break;
    case WsKey::LogEmailAddr:
        log.LogEmailAddr = value;
        break;
    case WsKey::LogEmailSubj:
        log.LogEmailSubj = value;
        break;
    case WsKey::LogFormat:
        log.LogFormat = listOf<2>(value);
        break;
    case WsKey::LogAlarmSym:
        log.LogAlarmSym = listOf<2>(value);
        break;
    case WsKey::LogAppendMarkers:
        log.LogAppendMarkers = readFlag(value);
        break;
    default:
        break;
    }
}

// A record of one site ([HOST.*] but the key itself).
void applySiteRecord(WorkspaceSite &site, WsKey key, const QString &value, AppliedRecord &applied)
{
    switch (key) {
    case WsKey::NotifyInfo:
        site.NotifyInfo = listOf<20>(value);
        break;
    case WsKey::AccPW:
        readSecret(value, site.accPW, site.accPWKept, site.accPWStored);
        break;
    case WsKey::Connected:
        site.connected = readFlag(value);
        break;
    case WsKey::DetailedOn:
        site.detailedOn = readFlag(value);
        break;
    case WsKey::DetailedRect:
        // A site window may stand left of or above the screen's origin: the signs are kept.
        applied.rect = readRect(value, false, __LINE__);
        mergeRect(site.detailedRect, applied.rect);
        break;
    default:
        applyLogRecord(site.Logging, key, value);
        break;
    }
}

// A record of the e-mail settings.
void applyMailRecord(WorkspaceData &data, WsKey key, const QString &value)
{
    EmailSettingsRecord &mail = data.email;
    switch (key) {
    case WsKey::EmailML:
        mail.Emails = listOf<20>(value);
        break;
    case WsKey::SMTPServer:
        mail.SMTPServer = value;
        break;
    case WsKey::SendersName:
        mail.SendersName = value;
        break;
    case WsKey::SendersEmail:
        mail.SendersEmail = value;
        break;
    case WsKey::SMTPPort:
        readWhole(mail.SMTPPort, value, false, __LINE__);
        break;
    case WsKey::ReqAuth:
        mail.ReqAuth = readFlag(value);
        break;
    case WsKey::UseOutlook:
        mail.UseOutlook = readFlag(value);
        break;
    case WsKey::AuthUN:
        readSecret(value, mail.AuthUN, data.authUNKept, data.authUNStored);
        break;
    case WsKey::AuthPW:
        readSecret(value, mail.AuthPW, data.authPWKept, data.authPWStored);
        break;
    case WsKey::Subject:
        mail.Subject = value;
        break;
    case WsKey::AdditionalMsg:
        mail.AdditionalMsg = value;
        break;
    default:
        break;
    }
}

} // namespace

namespace {

// Reads one record of a known key and its value into data (see ApplyWorkspaceRecord).
AppliedRecord applyRecord(WorkspaceData &data, WsKey key, const QString &value)
{
    AppliedRecord applied;
    if (key == WsKey::MainRect) {
        // The main window's coordinates are read as absolute values.
        applied.rect = readRect(value, true, __LINE__);
        mergeRect(data.mainRect, applied.rect);
    } else if (key == WsKey::NewHost) {
        data.sites.emplace_back();
        data.sites.back().key = value;
    } else if (IsSiteKey(key)) {
        applySiteRecord(data.sites.back(), key, value, applied);
    } else {
        applyMailRecord(data, key, value);
    }
    applied.key = key;
    return applied;
}

// The same for a record still in the file's bytes: a record that is skipped is not decoded.
AppliedRecord applyRecordBytes(WorkspaceData &data, const BinRecord &record)
{
    if (record.endOfFile)
        return {};
    const RecordBytes split(record.bytes);
    const auto key = split.key();
    if (!key || (IsSiteKey(*key) && data.sites.empty()))
        return {};
    return applyRecord(data, *key, split.value());
}

} // namespace

AppliedRecord ApplyWorkspaceRecord(WorkspaceData &data, const QString &text)
{
    const auto record = SplitRecord(text);
    if (!record)
        return {};
    const auto key = FindWorkspaceKey(record->key);
    if (!key || (IsSiteKey(*key) && data.sites.empty()))
        return {};
    return applyRecord(data, *key, record->value);
}

WorkspaceRecordReader::WorkspaceRecordReader(const QByteArray &bytes) : m_bytes(bytes) {}

AppliedRecord WorkspaceRecordReader::applyNext(WorkspaceData &data)
{
    const BinRecord record = NextBinRecord(m_bytes, m_offset);
    m_offset = record.next;
    return applyRecordBytes(data, record);
}

WorkspaceData ParseWorkspace(const QByteArray &bytes)
{
    const DataProtection::KeyScope oneKeyLookUp;
    WorkspaceData data;
    WorkspaceRecordReader reader(bytes);
    while (!reader.atEnd())
        reader.applyNext(data);
    return data;
}

QStringList UnreadableSecrets(const WorkspaceData &data)
{
    QStringList names;
    QSet<QString> seen;
    for (const WorkspaceSite &site : data.sites)
        if (!site.accPWKept.isEmpty() && !seen.contains(site.key)) {
            seen.insert(site.key);
            names << site.key;
        }
    if (!data.authUNKept.isEmpty())
        names << QStringLiteral("SMTP user name");
    if (!data.authPWKept.isEmpty())
        names << QStringLiteral("SMTP password");
    return names;
}

bool LooksLikeWorkspace(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    bool known = false;
    forEachKey(bytes, [&known](std::optional<WsKey> key) {
        known = key.has_value();
        return !known;
    });
    return known;
}

qsizetype CountWorkspaceSites(const QByteArray &bytes)
{
    qsizetype sites = 0;
    forEachKey(bytes, [&sites](std::optional<WsKey> key) {
        if (key == WsKey::NewHost)
            ++sites;
        return true;
    });
    return sites;
}

BuiltWorkspace BuildWorkspaceBytes(const WorkspaceData &data)
{
    const DataProtection::KeyScope oneKeyLookUp;
    BuiltWorkspace built;
    QByteArray &out = built.bytes;
    auto put = [&out](WsKey key, const QString &value) { AppendBinRecord(out, keyStrings()[size_t(key)], value); };
    auto number = [](qint32 n) { return QString::number(n); };

    put(WsKey::MainRect, data.mainRect ? rectText(data.mainRect) : rectText(WorkspaceRect{}));
    for (const WorkspaceSite &site : data.sites) {
        const LogSettings &log = site.Logging;
        const QString password =
            storedSecret(site.accPW, site.accPWKept, site.accPWStored, site.key, built.notStored);
        built.sitePasswords.push_back(password);
        put(WsKey::NewHost, site.key);
        put(WsKey::NotifyInfo, joinList(site.NotifyInfo));
        put(WsKey::LogFile, storedLogFile(log.LogFile));
        put(WsKey::LogInt, number(log.LogInt));
        put(WsKey::LogDelInt, number(log.LogDelInt));
        put(WsKey::LogSizeLimit, number(log.LogSizeLimit));
        put(WsKey::LogAutoPrint, number(log.LogAutoPrint));
        put(WsKey::LogAutoPrintDetails, detailPairText(log.LogAutoPrintDetails));
        put(WsKey::LogAutoEmail, number(log.LogAutoEmail));
        put(WsKey::LogAutoEmailDetails, detailPairText(log.LogAutoEmailDetails));
        put(WsKey::LogEmailAddr, log.LogEmailAddr);
        put(WsKey::LogEmailSubj, log.LogEmailSubj);
        put(WsKey::LogFormat, joinList(log.LogFormat));
        put(WsKey::LogAlarmSym, joinList(log.LogAlarmSym));
        put(WsKey::LogAppendMarkers, flagText(log.LogAppendMarkers));
        put(WsKey::AccPW, password);
        put(WsKey::Connected, flagText(site.connected));
        put(WsKey::DetailedOn, flagText(site.detailedOn));
        put(WsKey::DetailedRect, rectText(site.detailedRect));
    }

    const EmailSettingsRecord &mail = data.email;
    built.authUN = storedSecret(mail.AuthUN, data.authUNKept, data.authUNStored,
                                QStringLiteral("SMTP user name"), built.notStored);
    built.authPW = storedSecret(mail.AuthPW, data.authPWKept, data.authPWStored,
                                QStringLiteral("SMTP password"), built.notStored);
    put(WsKey::EmailML, joinList(mail.Emails));
    put(WsKey::SMTPServer, mail.SMTPServer);
    put(WsKey::SendersName, mail.SendersName);
    put(WsKey::SendersEmail, mail.SendersEmail);
    put(WsKey::SMTPPort, number(mail.SMTPPort));
    put(WsKey::ReqAuth, flagText(mail.ReqAuth));
    put(WsKey::UseOutlook, flagText(mail.UseOutlook));
    put(WsKey::AuthUN, built.authUN);
    put(WsKey::AuthPW, built.authPW);
    put(WsKey::Subject, mail.Subject);
    put(WsKey::AdditionalMsg, mail.AdditionalMsg);
    return built;
}
