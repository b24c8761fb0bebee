// The thirteen functions the host gives the update library. The update
// callbacks run on the library's update thread, the BFB callbacks and the
// information callback on the worker thread; they turn progress into shared
// values, trace lines and the two completion flags.
#pragma once

#include <cstdint>

#include "doralex/types.h"

void onConnectProgress(uint16_t channel, int total, int done);
void onLoaderStart(uint16_t channel, uint32_t loaderLength);
void onLoaderProgress(uint16_t channel, uint32_t bytesSent);
void onFlashCode(uint16_t channel, uint16_t code, const char* text);
void onEraseProgress(uint16_t channel, uint16_t total, uint16_t done);
void onTransferStart(uint16_t channel, uint32_t total);
void onTransferProgress(uint16_t channel, uint32_t sent);
void onUpdateSuccess(uint16_t channel);
void onUpdateError(uint16_t channel);
int onConsistencyProblem(uint16_t channel, const dlx::ProductInfo* phone,
                         const dlx::ProductInfo* file, int problemType);
void onBfbProgress(uint16_t channel, int total, int step);
void onTestProgress(uint16_t channel, int total, int step);
int onSoftwareInfo(uint16_t channel, const dlx::ProductInfo* phone, const dlx::ProductInfo* file);
// What onSoftwareInfo keeps of the two blocks (the run's record, the trace),
// without its answer.
void noteSoftwareInfo(const dlx::ProductInfo* phone, const dlx::ProductInfo* file);

// The ten update callbacks in slot order.
dlx::UpdateCallbacks hostUpdateCallbacks();
