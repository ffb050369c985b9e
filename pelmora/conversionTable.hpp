// Loading conversionTable.bin from a file into the tables of settingKanji.
#ifndef PELMORA_CONVERSIONTABLE_HPP
#define PELMORA_CONVERSIONTABLE_HPP

namespace pelmora {

// The loader's texts: a table that cannot be allocated, a file that cannot
// be opened, a file that cannot be read to its end. None names the file or
// the reason.
constexpr const char* TABLE_ALLOCATION_FAILED = "malloc(TABLE_SIZE)\n";
constexpr const char* TABLE_OPEN_FAILED = "fopen(conversion_table, \"rt\")\n";
constexpr const char* TABLE_READ_FAILED = "fgets(conversion_table)\n";

// Allocates the two-byte table and fills both tables from the file at
// conversion_table. Returns 1 on success; 0 after writing its message to the
// standard error stream, when the table cannot be allocated, or the file
// cannot be opened or read to its end. A file that cannot be read whole is
// no table: the tables are then left empty, as after a failed open, so that
// no part of one file's mapping mixes with another's.
int conversionTable(const char* conversion_table);

}  // namespace pelmora

#endif
