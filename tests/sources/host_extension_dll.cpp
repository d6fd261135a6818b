// The test programs carry the extension loader of the host their width
// belongs to, as the real programs do; the host libraries themselves would
// bring the whole browser along.
#if ZJ_NUMBER_BITS == 64
#include "host/dos/extension_dll_dos.cpp"
#else
#include "host/os2/extension_dll_os2.cpp"
#endif
