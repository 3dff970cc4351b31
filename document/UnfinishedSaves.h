// A save written in place cuts the user's file before the new text is in: the old text is
// copied aside first, and a record of the unfinished write is left beside that copy until the
// write is whole. A run killed in between leaves the record, and the next start offers the old
// text back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "base/FileDigest.h"

// The record of one unfinished in-place write.
struct QV_UNFINISHED_SAVE {
    unsigned long process = 0;  // the run that was writing
    uint64_t started = 0;       // when that run started (FILETIME); 0 in a record that does not say
    std::wstring target;        // the file being written
    std::wstring copy;          // the old text, copied aside in the settings folder's Temp folder
    QV_FILE_DIGEST old;         // what the old text was
    // What the file holds once the write is whole, so that a write that finished and was killed
    // before its record went is not offered back. A record of an older build does not say.
    QV_FILE_DIGEST fresh;
    bool knowsFresh = false;
};

// Writes the record beside the copy (its path plus ".unfinished"), flushed to the disk before
// the target is cut. False when it could not be written: the target must not be cut then.
bool WriteUnfinishedSave(const QV_UNFINISHED_SAVE& save);
// The write is whole (or the target has its old text back): the record goes.
void RemoveUnfinishedSave(const std::wstring& copy);

// What the user chose for a file whose write never finished.
enum class QV_RECOVERY_CHOICE {
    Restore,  // put the old text back into the file
    Keep,     // keep the file as it is now; the copy of the old text goes
    Open,     // open the copy; nothing is deleted
    Later,    // nothing now: asked again at the next start
};

// Asks about one file (the question names it and the copy).
using QV_RECOVERY_QUESTION = std::function<QV_RECOVERY_CHOICE(const QV_UNFINISHED_SAVE& save)>;

// What went wrong with a file whose write never finished.
enum class QV_RECOVERY_TROUBLE {
    RestoreFailed,  // the user chose to restore and the old text could not be put back
    CopyNotWhole,   // the file was cut and the copy no longer holds the whole old text
};
using QV_RECOVERY_TELL = std::function<void(const QV_UNFINISHED_SAVE& save, QV_RECOVERY_TROUBLE trouble)>;

// At start: every record in the settings folder's Temp folder whose run has ended. A file that
// still holds its old text, or holds the whole new text (the write finished and the run was
// killed before its record went), needs nothing: copy and record go without a word. A file that
// differs from both is asked about; the copy and the record are deleted only after the user chose to
// restore (and the old text is back, with the file's own attributes) or to keep the file as it
// is. Returns the copies the user chose to open. tell reports a restore that failed (the copy
// then stays, and so does the record), and a cut file whose copy is no longer whole (nothing
// is offered then; what is left of the copy stays, the record goes). One call at a time, across
// threads and processes: a call made while another one runs returns at once, asking nothing and
// leaving every record to that one.
std::vector<std::wstring> RecoverUnfinishedSaves(const std::wstring& settingsFolder,
                                                 const QV_RECOVERY_QUESTION& ask, const QV_RECOVERY_TELL& tell);

// What a start does about runs that were killed (RemoveLeftoverTempFiles, then
// RecoverUnfinishedSaves): the program's temporary files they left go, and the files they were
// writing in place are offered back. Returns the copies the user chose to open.
std::vector<std::wstring> RecoverAfterEndedRuns(const std::wstring& settingsFolder, const QV_RECOVERY_QUESTION& ask,
                                                const QV_RECOVERY_TELL& tell);

// The question as the program asks it: a message box naming the file and the copy, whose
// default button opens the copy, so that an answer given without reading loses nothing.
QV_RECOVERY_CHOICE AskAboutUnfinishedSave(const QV_UNFINISHED_SAVE& save);
// Tells the user what went wrong, naming the file and where what is left of the old text stays.
void TellRecoveryTrouble(const QV_UNFINISHED_SAVE& save, QV_RECOVERY_TROUBLE trouble);
