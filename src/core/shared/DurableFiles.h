#pragma once

#include <QString>

// File operations that complete a job: a name a job reports (a new file, a rename) must be on the disk
// when it says so, which takes a sync of the file and then of the folder that holds the name. Every
// failure throws NaloError(err::PathFileAccess) naming the path and the system's reason.
namespace nalo::durable {

// What the operations did, in order: the seam through which tests see that every name a job made was
// followed by a sync of its folder before the job returned.
enum class Step { Commit, SyncFile, SyncFolder, Rename, Remove };

class Observer {
public:
    virtual ~Observer() = default;
    virtual void step(Step step, const QString &path) = 0; // path absolute; for Rename the new name
};

// Tests only: the observer of every operation until it is set back to nullptr.
void setObserver(Observer *observer);
// Tells the observer of a step that happened elsewhere (a QSaveFile committed).
void note(Step step, const QString &path);

// Throws NaloError(err::PathFileAccess) when path is a symbolic link (even one that leads nowhere): a
// name a job writes never sends its bytes, or its rename, to a file elsewhere.
void refuseLink(const QString &path);

void syncFile(const QString &path);
void syncFolder(const QString &folder);
// The folder that holds path.
QString folderOf(const QString &path);

// Rename from to to in one step, replacing a file of that name (never a link: refuseLink); then sync
// to's folder (and from's, when it is another).
void renameDurably(const QString &from, const QString &to);

// Remove path when it is there, then sync its folder; false (and nothing thrown) when it cannot go.
bool removeDurably(const QString &path);

// Whether the disk that holds path has no room left for this user.
bool diskFull(const QString &path);
// Whether a failure to write into folder (errno error) came from a full disk.
bool noRoomIn(const QString &folder, int error);

} // namespace nalo::durable
