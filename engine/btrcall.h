#pragma once
/* The record manager's entry point. Every record file of the system is
   reached through this one call:

     operation      0 Open, 1 Close, 2 Insert, 3 Update, 4 Delete, 5 Get Equal,
                    8 Get Greater, 9 Get Greater or Equal, 10 Get Less Than,
                    11 Get Less or Equal, 12 Get First, 13 Get Last, 15 Stat,
                    19/20/21 Begin/End/Abort Transaction, 24 Step Next,
                    27 Unlock, 28 Reset; a read plus 200 takes a single-record
                    no-wait lock.
     positionBlock  128 bytes that the engine fills at Open and the caller
                    hands back unchanged on every later call of that file.
     dataBuffer     the record (reads: *dataLength is the room in the buffer,
                    and the record length on return; writes: *dataLength must
                    be the record length). Stat writes 32 bytes here.
     keyBuffer      key 0 (the first key-length bytes of the record); Open
                    reads the file's logical path from it (see engine.h).
     keyNumber      0 for every keyed operation; the open mode at Open.

   Returns the status (0 done). Implemented by engine/engine.h, whose C++ form
   checks every length against the buffers it is given. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int16_t BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                void* keyBuffer, uint8_t keyLength, int8_t keyNumber);

/* A second entry point of ours, beside BTRCALL and outside its operations:
   several records in one call, for a walk that reads each record once (the
   listing, the print). What it gives and promises: engine.h, EngineReadBatch.

     operation      8 (Get Greater); any other answers 1.
     positionBlock  as for BTRCALL.
     dataBuffer     the records, back to back, each the record length long;
                    *dataLength is the room in the buffer, and on return the
                    bytes given.
     keyBuffer      the key the records follow; on return the key of the last.
     lastKey        NULL, or lastKeyLength bytes: the batch ends with the
                    first record whose key comes after them.
     count          in: the most records wanted; out: the records given.
     atEnd          out: 1 when no record follows the last one given.

   Returns the status (0 done, 9 no record follows the key). */
int16_t BTRBATCH(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
                 uint8_t keyLength, const void* lastKey, uint8_t lastKeyLength, uint16_t* count, uint8_t* atEnd);

#ifdef __cplusplus
}
#endif
