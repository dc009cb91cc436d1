// Opens arbitrary bytes as an archive and lists them, short and verbose, as
// the window does.

#include "fuzz_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ostrel;
    fuzz::MemoryFile file(data, size);
    fuzz::FuzzDocument fuzz;
    for (BOOL verbose : {0, 1}) {
        fuzz.doc.m_bVerbose = verbose;
        fuzz.form.m_listBox.ResetContent();
        if (!fuzz.doc.OnOpenDocument(file.Path()))
            return 0;
        fuzz.doc.ListArchive();
    }
    return 0;
}
