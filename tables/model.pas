program Model;
begin
  writeln('Hello from Mirvo');
end.
