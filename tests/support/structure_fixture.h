// Checks of the documents of data/structure through a shipped personality:
// pieces that must appear in the output in order, and pieces that must not.
#ifndef TROVIX_TEST_STRUCTURE_FIXTURE_H
#define TROVIX_TEST_STRUCTURE_FIXTURE_H

#include <string>
#include <vector>

struct StructureFixture {
    const char *file;         // data/structure/FILE.rtf
    const char *personality;  // shipped, from share/
    // Pieces of the output, in this order (other output may lie between).
    std::vector<std::string> in_order;
    // Pieces that must not be in it.
    std::vector<std::string> absent = {};
};

// Converts the fixture and checks it (gtest expectations, traced by name).
void check_structure_fixture(const StructureFixture &fx);

#endif
