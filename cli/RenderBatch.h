#pragma once

#include "RenderOptions.h"

/** A batch: every input (folders expanded) at every point of the sweep grid,
    rendered into one folder on worker threads, with one progress bar, a line
    per finished file and a summary. Each job is a renderJob(). Everything
    that can refuse the batch is checked before the folder is made. Returns
    the exit status (1 when a file failed); throws RenderError when the batch
    cannot start. */
namespace cli::render
{
int renderBatch (const RenderOptions& options);
} // namespace cli::render
