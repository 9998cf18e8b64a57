// The page's side of the browser host (korchid_page.js): the canvas, Web Audio, the page's
// address and its state, as the C++ side calls them.
#pragma once

#include <cstdint>

extern "C" {

// A number from the page's address (?still=F&seed=N); NaN when absent or not a number.
double korchid_query_number(const char* name);
// document.body.dataset.state: what the page is doing, for the page's looks and its tests.
void korchid_set_state(const char* state);
// A line over the screen; an empty text hides it.
void korchid_show_message(const char* text);

// The screen as 320 x 200 RGBA pixels, drawn into the canvas; frame is the PC's retrace
// count of the picture (for the page's tests). The pixels stay at that address: the page
// draws from it without a copy.
void korchid_present(const uint8_t* rgba, int32_t frame);
// The picture at the canvas's own size (the CRT look): w x h RGBA pixels, of which the part
// x, y, part_w, part_h changed.
void korchid_present_large(const uint8_t* rgba, int32_t w, int32_t h, int32_t x, int32_t y,
                           int32_t part_w, int32_t part_h, int32_t frame);

// Until a click or a key press (browsers start sound only then); opens the audio output at
// its end, for the chip's samples a second. Suspends the program (Asyncify) and keeps the
// page responsive meanwhile.
void korchid_wait_for_start(double chip_rate);
// Until the user asks for another run.
void korchid_wait_for_replay();

// Whether the visitor paused the PC or the page is hidden; the PC's clock stands meanwhile.
int korchid_paused();
// Until the pause ends (suspends the program, Asyncify).
void korchid_wait_while_paused();

// The audio clock: chip samples played since korchid_audio_restart, fractional; still while
// paused.
double korchid_audio_clock();
// The chip sample the audio thread has reached, ahead of the audio clock by the output's
// latency: the samples from there on have to be pushed before it needs them.
double korchid_audio_made();
// The audio clock starts again at sample 0, now.
void korchid_audio_restart();
// Chip samples first .. first + count - 1 of the present run, for the audio output.
void korchid_audio_push(const int16_t* samples, int32_t count, double first);
}
