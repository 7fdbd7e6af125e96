/* Reads every field of every record of a dBASE table through shapelib's library, as a small C
 * program would: the peer of the plain-record read comparison. Usage: shapelib_read PATH */
#include <shapefil.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  DBFHandle h = DBFOpen(argv[1], "rb");
  if (!h) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  int records = DBFGetRecordCount(h), fields = DBFGetFieldCount(h);
  size_t bytes = 0;
  double sum = 0;
  for (int r = 0; r < records; r++) {
    for (int f = 0; f < fields; f++) {
      char name[12];
      int width, decimals;
      DBFFieldType type = DBFGetFieldInfo(h, f, name, &width, &decimals);
      if (type == FTDouble || type == FTInteger)
        sum += DBFReadDoubleAttribute(h, r, f);
      else
        bytes += strlen(DBFReadStringAttribute(h, r, f));
    }
  }
  DBFClose(h);
  printf("%d %zu %.0f\n", records, bytes, sum);
  return 0;
}
