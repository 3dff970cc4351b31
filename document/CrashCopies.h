// Copies of unsaved text written while a process that faulted is about to end, and the question
// at the next start that offers them back. Each document with unsaved changes is written to the
// settings folder's "AutoSave" folder under the name its auto-save would take (the file's name,
// numbered when taken), as UTF-16 with a byte-order mark, and a record beside it (its path plus
// ".crashcopy") names the document's file. A copy without its record was cut short and is never
// offered.
#pragma once
#include <functional>
#include <string>
#include <vector>

class CQVDocument;

// Threads. The table of documents is a fixed array of atomic slots: the UI thread of each
// document adds it when it is made and takes it out before it is destroyed; no lock is taken.
// WriteCrashCopies runs on the faulting thread from the crash report's recovery hook, reads the
// documents as they are, without the document lock (a document some thread changes at that
// moment may give a torn copy: best effort), allocates nothing and waits for no thread.
// InstallCrashCopies is called once, at start, before any frame exists.

// Where the copies go, and the recovery hook. False when the folder cannot be made or the hook
// table is full (then nothing is written at a fault).
bool InstallCrashCopies(const std::wstring& settingsFolder);
// A document from its construction to its destruction. A document beyond the table's room is
// not written at a fault.
void TrackCrashCopy(CQVDocument* document);
void UntrackCrashCopy(CQVDocument* document);
// Writes a copy of every tracked document with unsaved changes that is not being loaded.
void WriteCrashCopies();

// One copy offered back.
struct QV_CRASH_COPY {
    std::wstring copy;    // the text
    std::wstring target;  // the document's file; empty for a document never saved
    std::wstring name;    // the document's name in its frame ("Untitled" names included)
};

enum class QV_CRASH_COPY_CHOICE {
    Open,     // open the copy; it is the user's file from now on
    Discard,  // delete the copy
    Later,    // nothing now: asked again at the next start
};
using QV_CRASH_COPY_QUESTION = std::function<QV_CRASH_COPY_CHOICE(const QV_CRASH_COPY& copy)>;

// At start: every record in the settings folder's "AutoSave" folder whose run has ended, asked
// about one by one. Returns the copies the user chose to open. A record whose copy is gone, or
// that is none of ours, goes without a word. One call at a time across processes: a call made
// while another one runs returns at once and asks nothing.
std::vector<std::wstring> RecoverCrashCopies(const std::wstring& settingsFolder, const QV_CRASH_COPY_QUESTION& ask);

// The question as the program asks it: a message box naming the document and the copy, whose
// default button opens the copy; closing it keeps everything for the next start.
QV_CRASH_COPY_CHOICE AskAboutCrashCopy(const QV_CRASH_COPY& copy);
