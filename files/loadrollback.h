#pragma once

#include <memory>

// Everything a description read changes in the program-wide records, kept as it was before the
// read. The readers parse into a fresh description first; what runs after the new description
// has been put in place (preparing it for the windows, the plot step) may still raise on values
// no check foresaw, and then restore() puts every record back, so that a failed open leaves the
// program as it was.
class LoadRollback {
public:
    LoadRollback();
    ~LoadRollback();
    LoadRollback(const LoadRollback&) = delete;
    LoadRollback& operator=(const LoadRollback&) = delete;

    void restore();

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};
