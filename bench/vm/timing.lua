-- Runs work repeatedly for at least half a second of CPU time and prints the
-- mean time of one run in milliseconds and its result.
return function(work)
  local runs, total, result = 0, 0, nil
  work()  -- warm up
  while total < 0.5 or runs < 3 do
    local start = os.clock()
    result = work()
    total = total + (os.clock() - start)
    runs = runs + 1
  end
  print(string.format("%.3f %s", total * 1000 / runs, tostring(result)))
end
