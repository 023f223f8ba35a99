#pragma once

#include <QString>

// Without a usable XDG_RUNTIME_DIR (none, or one not private to the user), Qt makes a folder
// "runtime-<user>" in the temporary folder (at the root when the temporary folder does not exist)
// as the window system starts, and nothing of the program uses it. Noted before the application
// object is made, the folder Qt made is removed again, and only that: a folder that was there
// before, or that holds anything, stays.
class QtRuntimeFolder {
public:
    // Notes whether the folder is there; call before the application object is made.
    QtRuntimeFolder();
    // Removes the folder when it was not there before and is empty; call once the application
    // object is made, and again at the end.
    void removeIfMade() const;
    // The folder Qt makes.
    static QString path();

private:
    QString m_path;
    bool m_existed = true;
};
