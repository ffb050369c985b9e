// Loading conversionTable.bin from a file into the tables of settingKanji.
#ifndef PELMORA_CONVERSIONTABLE_HPP
#define PELMORA_CONVERSIONTABLE_HPP

namespace pelmora {

// The loader's texts: a table that cannot be allocated, a file that cannot
// be opened. Neither names the file nor the reason.
constexpr const char* TABLE_ALLOCATION_FAILED = "malloc(TABLE_SIZE)\n";
constexpr const char* TABLE_OPEN_FAILED = "fopen(conversion_table, \"rt\")\n";

// Allocates the two-byte table and fills both tables from the file at
// conversion_table. Returns 1 on success; 0 after writing its message to the
// standard error stream, when the table cannot be allocated or the file
// cannot be opened.
int conversionTable(const char* conversion_table);

}  // namespace pelmora

#endif
