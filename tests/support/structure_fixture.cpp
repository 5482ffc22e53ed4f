/*
 * Converts one stored document with a shipped personality and searches the output for the pieces
 * its fixture lists.
 */
#include "structure_fixture.h"

#include <gtest/gtest.h>

#include "run.h"

void check_structure_fixture(const StructureFixture &fx)
{
    SCOPED_TRACE(std::string(fx.file) + " --" + fx.personality);
    std::string rtf = read_file(TROVIX_TEST_DATA "/structure/" + std::string(fx.file) + ".rtf");
    // A file that cannot be opened reads as empty text, so a wrong fixture name stops here.
    ASSERT_FALSE(rtf.empty());
    RunResult r = run_trovix({"-P", TROVIX_SOURCE_DIR "/share/", "--" + std::string(fx.personality)}, rtf);
    EXPECT_EQ(r.status, 0);
    size_t at = 0;
    for (const std::string &piece : fx.in_order) {
        size_t found = r.out.find(piece, at);
        EXPECT_NE(found, std::string::npos) << "missing after byte " << at << ": " << piece << "\n" << r.out;
        if (found == std::string::npos)
            break;
        // Searching on from the end of this piece means two equal pieces need two separate
        // occurrences.
        at = found + piece.size();
    }
    for (const std::string &piece : fx.absent)
        EXPECT_EQ(r.out.find(piece), std::string::npos) << "present: " << piece << "\n" << r.out;
}
