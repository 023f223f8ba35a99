#pragma once

#include <QString>

// Shared libraries of the program's own (the numeric and the outside computational libraries)
// are bound by file name from the program folder, as declared imports are: the library is loaded
// at the first call of any of its entry points and each entry point is looked up by name at its
// own first call, never at program start. Failures raise run-time errors with a sentence naming
// the file: 53 when the file is not there (unless the binding asks for another number), 48 when
// it cannot be loaded, 453 when the entry point is missing.

// The folder the libraries are loaded from: the program folder, unless another was set (test
// programs live in a sub-folder of the build folder and set the build folder).
QString libraryFolder();
// "" restores the program folder. Bindings already loaded keep their library.
void setLibraryFolder(const QString& folder);

class OutsideLib {
public:
    // fileName: e.g. "QXWf17.so"; what: how messages name the library ("outside library");
    // folder: where the file sits, "" for libraryFolder() at the time of loading.
    OutsideLib(const char* fileName, const QString& what, const QString& folder = QString(),
               int missingFileError = 53);
    ~OutsideLib();
    OutsideLib(const OutsideLib&) = delete;
    OutsideLib& operator=(const OutsideLib&) = delete;

    QString filePath() const;
    // The entry point name, looked up once and kept in slot.
    void* entry(void*& slot, const char* name);

    // The entry point as a function pointer of the library's own declaration.
    template <typename Fn>
    Fn* fn(void*& slot, const char* name) {
        return reinterpret_cast<Fn*>(entry(slot, name));
    }

private:
    const char* m_fileName;
    QString m_what;
    QString m_folder;
    int m_missingFileError;
    void* m_handle = nullptr;
};
