// --record: every presented frame as FOLDER/frame-NNNNNN.png, at the
// device's pace. Encoding a PNG takes longer than a frame lasts, so frames
// are encoded on worker threads and written by one more, in frame order,
// each whole (output.h). At most a bounded number of frames is in flight:
// when the workers fall that far behind, adding a frame waits for room, so
// a slow disk slows the device instead of losing frames or filling memory.
#pragma once

#include <cstdint>

namespace host {

// The --record folder `path`, opened and locked at start-up (output_check.h): frames go into it by its
// descriptor, wherever it is moved meanwhile and whatever then takes its
// path.
void holdRecordFolder(const char* path, int folder);

// Starts the threads; the frames to come are recorded into `folder`: the
// folder held for that path, or else the one the path names now. Each frame is a new
// file that replaces nothing: a frame's name taken meanwhile means another
// run records there, and the recording stops with that reason.
void startRecording(const char* folder);

// Queues a copy of `screens` as frame `number` (numbers count up from 1).
// False, and nothing queued, once a frame could not be written: the
// writer has said why on stderr and records nothing more.
bool recordFrame(uint64_t number, const uint16_t* screens);

// Writes every frame still queued and ends the threads; false when a
// frame could not be written. Nothing to do when not recording.
bool finishRecording();

} // namespace host
