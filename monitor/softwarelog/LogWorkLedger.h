// The software-log work that has been handed to the folders' writers and has not come to its end:
// entries not yet on disk, and deliveries not yet handed to the printer and the mail client. The
// writers note here what became of each piece as it happens, on their own threads; the UI thread
// notes what it has told the operator. Whatever the end of the program finds here was not done,
// and the error log says so once the end's wait is over: per log, how many entries were lost and
// why (the system's reason, the operator's answer on the ".html" name still awaited, the end's wait
// run out while the folder was writing, or the folder did not answer), and each delivery that was not made,
// with what became of its log. Safe from any thread.
#pragma once
#include <QString>

namespace LogWorkLedger {

// Entries: `entries` entries for the log file were handed to its folder's writer.
quint64 entriesHanded(const QString &file, int entries);
// They are on disk, or their failure was told to the operator: nothing is left to say of them.
void entriesSettled(quint64 id);
// Their write ran and failed for the reason: said at the end unless settled before.
void entriesFailed(quint64 id, const QString &reason);
// Their log is to move to its ".html" name first, and they wait for the operator's answer on it.
void entriesAwaitAnswer(quint64 id);

// Deliveries: the log file is archived and read for a delivery that prints (print) and/or
// e-mails (email) it, or (neither) only archived at its size limit.
quint64 deliveryHanded(const QString &file, bool print, bool email);
// The log could not be closed or read, for that reason: nothing was delivered or archived.
void deliveryFailed(quint64 id, const QString &reason);
// The log went to its archive, which keeps the pending name until its print and e-mail have been
// handed over (what the end finds there is delivered at the next start).
void deliveryPending(quint64 id, const QString &pending);
// The archive has its own name: nothing is owed any more.
void deliveryArchived(quint64 id, const QString &archive);
// Its archive could not be made, for that reason: the log goes on, and is delivered all the same.
void deliveryNotArchived(quint64 id, const QString &reason);
// The print job printed it (from the job's thread), or the mail client took its e-mail.
void deliveryPrinted(quint64 id);
void deliveryEmailed(quint64 id);
// The delivery has come to its end and its outcome was told: nothing is left to say of it. What
// the end finds: a print or e-mail not made, a log delivered whose archive was not made, or an
// archive at the size limit not made.
void deliverySettled(quint64 id);

// What a delivery did: "printed", "handed to the mail client" or "printed and handed to the mail
// client" (empty for neither). An e-mail handed to the mail client is not sent yet.
QString handedWords(bool printed, bool emailed);
// What a delivery could not do: "printed", "e-mailed" or "printed and e-mailed".
QString undoneWords(bool printed, bool emailed);
// What is said of a log whose archive could not be made: delivered (as the handed words say), or
// only archived at its size limit (delivering false).
QString notArchivedText(const QString &file, bool delivering, const QString &delivered, const QString &reason);

// What the error log says of entries of a log that were lost at the end (reason empty: its folder
// did not answer).
QString lostEntriesText(const QString &file, int entries, const QString &reason);

} // namespace LogWorkLedger
