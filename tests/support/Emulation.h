#pragma once

// Whether the tests run under Wine, whose Windows lacks what some tests need of the real one
// (a Job object's memory limit, Schannel serving TLS).
bool RunningUnderWine();
