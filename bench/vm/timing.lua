-- Runs work once and prints the CPU time it took in milliseconds and its
-- result. The programs run for about a second: one run is a sample, and
-- run.sh takes the fastest of several.
return function(work)
  local start = os.clock()
  local result = work()
  local ms = (os.clock() - start) * 1000
  print(string.format("%.3f %s", ms, string.format("%.17g", result)))
end
