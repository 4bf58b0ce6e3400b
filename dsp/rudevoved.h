/* The DSP interface library RUDEVOVED: its seven operations.
 *
 * Both the program and our software DSP (dspsim/) include this header; a
 * library from the board's maker exports the same symbols. Codes, arguments,
 * counts and sizes are 32-bit signed integers; the words exchanged are bit
 * patterns of IEEE 754 single-precision values. */
#ifndef RUDEVOVED_H
#define RUDEVOVED_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(RUDEVOVED_BUILDING)
#define RUDEVOVED_API __declspec(dllexport)
#else
#define RUDEVOVED_API __declspec(dllimport)
#endif
#else
#define RUDEVOVED_API __attribute__((visibility("default")))
#endif

/* Windows DLLs of this kind are called __stdcall and export the plain names
 * (VX_Close, not _VX_Close@0). RUDEVOVED_CDECL builds both sides for a
 * library called __cdecl. Other systems have one convention. */
#if defined(_WIN32) && defined(RUDEVOVED_CDECL)
#define RUDEVOVED_CALL __cdecl
#elif defined(_WIN32)
#define RUDEVOVED_CALL __stdcall
#else
#define RUDEVOVED_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Function codes of VX_DSPFuncTx and VX_DSPFuncRx. */
enum {
  VX_FUNC_PRESET = 90,        /* load the preset curve */
  VX_FUNC_PROGRAM = 100,      /* take the 32 staged words as the gains */
  VX_FUNC_MUTE = 101,         /* all gains 0.0 */
  VX_FUNC_UNITY = 102,        /* all gains 1.0 */
  VX_FUNC_READ_GAINS = 200,   /* reply: the 32 gain words */
  VX_FUNC_READ_TRANSFER = 201 /* reply: the transfer function */
};

/* path: one length byte n (0..255), then n bytes of text in the locale's
 * 8-bit encoding; no terminating zero. */
RUDEVOVED_API int32_t RUDEVOVED_CALL VX_Initialize(const uint8_t* path);
RUDEVOVED_API int32_t RUDEVOVED_CALL VX_Close(void);
/* Zero-terminated text owned by the library; callers copy it at once. */
RUDEVOVED_API const char* RUDEVOVED_CALL VX_DLLVer(void);
RUDEVOVED_API int32_t RUDEVOVED_CALL VX_DSPFuncTx(int32_t code, int32_t argument);
/* Size in bytes of the DSP's reply to code. */
RUDEVOVED_API int32_t RUDEVOVED_CALL VX_DSPFuncRx(int32_t code);
RUDEVOVED_API int32_t RUDEVOVED_CALL VX_PutIntArray(const int32_t* words, int32_t count);
/* Writes all count words before it returns. */
RUDEVOVED_API int32_t RUDEVOVED_CALL VX_GetIntArray(int32_t* words, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
