/* A small library for the Dynacall tests to load and call. */
#include <string.h>

int dc_add(int a, int b) { return a + b; }
int dc_identity(int a) { return a; }
unsigned char dc_byte(int a) { return (unsigned char)(a + 1); }
short dc_short(int a) { return (short)a; }
double dc_scale(double x, int n) { return x * n; }
double dc_sum3(double a, double b, double c) { return a + b + c; }
void dc_nothing(void) {}
const char* dc_greeting(void) { return "hello"; }
const char* dc_null_string(void) { return 0; }
int dc_strlen(const char* s) { return (int)strlen(s); }
/* Writes into the caller's buffer, as functions that fill a buffer do. */
int dc_fill(char* buffer, int count) {
  memset(buffer, 'x', (size_t)count);
  buffer[count] = 0;
  return count;
}
void dc_upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
}
/* Reads and writes through a pointer given as a 32-bit integer. */
int dc_peek_int(const int* p) { return *p; }
void dc_poke_int(int* p, int v) { *p = v; }
/* Fills without a terminating zero. */
void dc_fill_raw(char* buffer, int count) { memset(buffer, 'y', (size_t)count); }
/* 1 when both arguments are one buffer holding the Windows form of "\u00e9a". */
int dc_same(const char* a, const char* b) { return a == b && strcmp(a, "\xe9" "a") == 0; }
