/*
 * Converts a list of inputs into one directory with a pool of threads. The directories are made
 * first, then every output name is settled on one thread, and only then do workers take jobs from
 * a shared counter. Each job has its own report and status, so one failure does not stop the rest.
 */
#include "batch.h"

#include <atomic>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

#include "document.h"
#include "placement.h"
#include "report.h"

namespace {

struct Job {
    const std::string *input;
    Placement place;
    std::string clash;  // the earlier input with the same output, if any
    int status = 0;
};

std::vector<Job> plan(const Command &cmd)
{
    std::string extension = output_extension(cmd.first_personality);
    std::vector<Job> jobs;
    std::map<std::string, const std::string *> taken;
    for (const std::string &input : cmd.inputs) {
        Job job{&input, place_in_directory(cmd, input, extension), "", 0};
        // The first input to claim an output name keeps it: if a/x.rtf and b/x.rtf both map to
        // out/x.html, the second gets a clash naming a/x.rtf and is never converted.
        auto [it, fresh] = taken.emplace(job.place.output, &input);
        if (!fresh)
            job.clash = *it->second;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

void run_job(const trovix_personality *p, const Command &cmd, Job &job)
{
    Report report(*job.input);
    if (!job.clash.empty()) {
        report.about(*job.input, "its output " + job.place.output + " is also that of " + job.clash);
        job.status = 1;
        return;
    }
    job.status = convert_document(p, cmd, job.input->c_str(), job.place, report);
}

unsigned thread_count(const Command &cmd, size_t jobs)
{
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    size_t n = cmd.jobs ? cmd.jobs : processors > 0 ? static_cast<size_t>(processors) : 1;
    return static_cast<unsigned>(n < jobs ? n : jobs);
}

}  // namespace

int convert_into_directory(const trovix_personality *p, const Command &cmd)
{
    Report setup;
    if (!make_directories(cmd.output, setup) ||
        (cmd.has_pictures_dir && !(cmd.flags & TROVIX_NOPICT) &&
         !make_directories(cmd.pictures_dir, setup)))
        return 1;
    std::vector<Job> jobs = plan(cmd);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to one worker, so a job's status is written
        // without a lock.
        for (size_t i; (i = next++) < jobs.size();)
            run_job(p, cmd, jobs[i]);
    };
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread works too: 3 jobs on 8 processors start 2
    // threads.
    for (unsigned t = 1; t < thread_count(cmd, jobs.size()); t++)
        threads.emplace_back(worker);
    worker();
    for (std::thread &t : threads)
        t.join();
    for (const Job &job : jobs)
        if (job.status != 0)
            return job.status;
    return 0;
}
