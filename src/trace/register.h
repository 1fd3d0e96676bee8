#pragma once

// Fills the debugger's trace hooks and joins the trace groups and functions to its tables.
void TRACE_Register();
