#pragma once
// The window process's memory: program code it can give back to the system without losing anything.
//
// Mesa's software renderer links the whole LLVM compiler (~50 MB of code). Loading it runs its static
// initialisers, which bring most of that code into memory, though the compiler runs only while shader
// programs are made: at start-up, and at the first frames of a level, when the renderer compiles the
// variants its states ask for. Code pages are read-only copies of the library file, which the system
// still holds, so letting them go loses nothing: a page that runs again is mapped again from the file.
#include <string>
#include <thread>

namespace stopline::desktop {

// Lets go of the resident pages of every read-only, executable mapping of a file whose path contains
// `library` (program code; data and writable mappings are left alone). Returns the kB that left memory.
long releaseLibraryCode(const std::string& library);

// Resident pages mapped from files (program and library code and read-only data), in kB.
long residentFileKb();

// Keeps the GL driver's compiler code out of memory between its uses: released once the start-up
// programs are made, and again after any frame in which the resident code grew by a compiler's worth
// (the renderer made new variants).
class CompilerCode {
public:
    explicit CompilerCode(std::string library = "libLLVM");
    ~CompilerCode();
    CompilerCode(const CompilerCode&) = delete;
    CompilerCode& operator=(const CompilerCode&) = delete;
    void release();
    // The same on a helper thread (letting go of ~35 MB of mappings takes a few milliseconds): the
    // caller goes on with work that runs no compiler, the next afterFrame() waits for it.
    void releaseAside();
    // After each drawn frame: one read of the process's memory counters (a few microseconds).
    void afterFrame();

private:
    long residentFileKb() const;
    std::string library_;
    std::thread aside_;
    int statm_ = -1;  // /proc/self/statm, kept open
    long residentAfterRelease_ = -1;
};

}  // namespace stopline::desktop
