// The host's side of the drawing tables on the DS (check_drawing.py):
//   drawing_digests --list               each table: number, name, cases, sample
//   drawing_digests --compare DIGESTS    works out every case the DS's digests
//                                        name and compares; exit 1 on a difference
// A difference names the table, the case and its arguments, and how to run
// that case alone.
#include "draw_digests.h"
#include "draw_rows.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Work space for every case: compare() hands all three to prepareDigestBuffers once, before the
// first digestCase, and each later case reuses them.
u16 source[256 * 192], dest[kDestPixels], picture[kPicturePixels];

// Rebuilds a single case from its row's name and its number. The generator starts from the row's
// seed and the index together, so case 500 needs none of cases 0 to 499 made first. A name found
// in no row gives a zeroed Call.
template <typename Call>
Call make(std::span<const CaseRow<Call>> rows, const char* row, int index)
{
    for (const CaseRow<Call>& r : rows)
        if (std::strcmp(r.name, row) == 0) {
            Random random(r.seed, index);
            return r.make(random, index);
        }
    return Call{};
}

// The case's arguments, as the host's draw_test prints them.
std::string describe(const std::string& table, int index)
{
    // The kind ends at the first slash and the row starts after the last, so "a/b/c" gives "a" and
    // "c" and the middle is ignored. `row` points into `table`, which must outlive it.
    const size_t slash = table.rfind('/');
    const std::string kind = table.substr(0, table.find('/'));
    const char* row = table.c_str() + slash + 1;
    if (kind == "rotated")
        return make(rotatedRows(), row, index).describe();
    if (kind == "blanks")
        return make(blanksRows(), row, index).describe();
    if (kind == "line")
        return make(lineRows(), row, index).describe();
    if (kind == "ball")
        return make(ballRows(), row, index).describe();
    if (kind == "dist") {
        const DistCall c = make(distRows(), row, index);
        return "dist(" + std::to_string(c.i) + ", " + std::to_string(c.j) + ", " +
               std::to_string(c.mx) + ", " + std::to_string(c.my) + ")";
    }
    if (kind == "spans") {
        const Corners k = make(cornerRows(), row, index);
        std::string text = "corners";
        for (int i = 0; i < 4; ++i)
            text += " (" + std::to_string(k.xN[i]) + ", " + std::to_string(k.yN[i]) + ")";
        return text;
    }
    // Every other kind lands here, with the index as a position in the multiplicands. %a prints
    // the float's exact bits in hexadecimal, so nothing is lost to decimal rounding.
    char text[64];
    std::snprintf(text, sizeof text, "multiplicand %a", (double)fixedSumMultiplicands()[index]);
    return text;
}

// The number printed first is the one a digest's `table` field carries.
int list()
{
    for (int t = 0; t < digestTableCount(); ++t)
        std::printf("%d %s %d %d\n", t, digestTableName(t), digestTableCases(t),
                    digestTableSample(t));
    return 0;
}

int compare(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::perror(path);
        return 2;
    }
    // The records are read as raw bytes, so CaseDigest needs the same size, field order and byte
    // order on the DS and the host.
    std::vector<CaseDigest> ds;
    CaseDigest d;
    while (std::fread(&d, sizeof d, 1, file) == 1)
        ds.push_back(d);
    std::fclose(file);

    const DigestBuffers buffers{source, dest, picture};
    prepareDigestBuffers(buffers);
    std::map<std::string, int> compared, differing;
    for (const CaseDigest& seen : ds) {
        // Checked before the number is used to look up a name or run a case.
        if (seen.table >= (u32)digestTableCount()) {
            std::printf("FAIL: the DS named table %u, which the host does not have\n", seen.table);
            return 1;
        }
        const std::string table = digestTableName(seen.table);
        const CaseDigest expected = digestCase(buffers, seen.table, seen.index);
        ++compared[table];
        if (seen.arguments == expected.arguments && seen.result == expected.result)
            continue;
        ++differing[table];
        // Differing arguments are reported first, since results drawn from different inputs say
        // nothing about the drawing.
        std::printf("FAIL: %s, case %u (%s): %s (rerun it alone with DSSPIN_CASE=%u)\n",
                    table.c_str(), seen.index, describe(table, seen.index).c_str(),
                    seen.arguments != expected.arguments
                        ? "the DS made other arguments from the same seed"
                        : "the DS drew otherwise",
                    seen.index);
    }
    // count() is asked before differing[table] because the subscript would insert a zero entry for
    // a matching table, and the return below would then see a difference.
    for (const auto& [table, count] : compared)
        std::printf("%s: %d cases, %d differ\n", table.c_str(), count,
                    differing.count(table) ? differing[table] : 0);
    // A file with no digests fails too, so a run that did nothing cannot pass.
    return ds.empty() || !differing.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0)
        return list();
    if (argc == 3 && std::strcmp(argv[1], "--compare") == 0)
        return compare(argv[2]);
    std::fprintf(stderr, "usage: %s --list | --compare DIGESTS\n", argv[0]);
    return 2;
}
