#pragma once

// What a call is doing, whether the phone line is up, and why the last action
// or call failed.
enum class CallPhase { idle, dialing, ringing, live };
enum class Wire { starting, up, absent };
enum class PhoneFault { none, busy, unreachable, declined, self, offline, gear, timeout, dropped };
